#!/usr/bin/env bash
# The live-page typing benchmark: the real program against a bare CodeMirror
# view with a morphed frame and with a reloaded frame, keys pressed through
# the X test extension, in one Xvfb run per page size (the 200-line page,
# then the 5,000-line one), alternating blocks of BLOCK samples after WARMUP
# unrecorded keys each. Prints a table with the medians, p95s, ratios and the
# program's loads while typing. No goal is asserted: the figures depend on
# the machine.
#
#   bench/preview_typing/run.sh [SAMPLES] [BLOCK] [WARMUP]   (120 20 10; QUILLBAY_BUILD=build)
#   LINES="200" bench/preview_typing/run.sh                  (page sizes to run)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUILLBAY_BUILD:-build}
samples=${1:-120}
block=${2:-20}
warmup=${3:-10}
if [ -z "${QB_INSIDE_XVFB:-}" ]; then
  QB_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
export GDK_BACKEND=x11
unset DBUS_SESSION_BUS_ADDRESS GTK_THEME
bench="$build/bench/preview-typing-bench"
for tool in "$bench" "$build/quillbay"; do
  [ -x "$tool" ] || { echo "typing bench: $tool is not built" >&2; exit 1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export TMPDIR=$root XDG_CONFIG_HOME=$root/config XDG_STATE_HOME=$root/state
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"

results="$root/results"
: >"$results"
for lines in ${LINES:-200 5000}; do
  echo "== the ${lines}-line page" >&2
  timeout --kill-after=10 1800 "$bench" --quillbay "$build/quillbay" --work "$root/run-$lines" --lines "$lines" \
    --samples "$samples" --block "$block" --warmup "$warmup" | tee -a "$results" >&2 ||
    echo "typing bench: the ${lines}-line run ended badly" >&2
done

awk '
function field(name,   i, kv) {
  for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
  return ""
}
$1 == "RESULT" {
  lines = field("lines"); figure = field("figure")
  if (!(lines in seen)) { seen[lines] = 1; order[++count] = lines }
  if (figure == "quillbay-panel") {
    panel[lines] = sprintf("loads %s, req lines %s, lostLoads %s (last update %s ms)", field("loads"), field("reqs"), field("lost_loads"), field("last_update_ms"))
  } else {
    med[lines, figure] = field("median_ms"); p95[lines, figure] = field("p95_ms"); n[lines, figure] = field("samples")
    lag[lines, figure] = field("key_lag_median_ms")
  }
}
END {
  for (c = 1; c <= count; c++) {
    l = order[c]
    printf "\n%s-line page             median ms    p95 ms   samples   key lag ms\n", l
    split("quillbay bare-morph bare-reload", figures, " ")
    for (f = 1; f <= 3; f++) printf "  %-22s %9s %9s %9s %12s\n", figures[f], med[l, figures[f]], p95[l, figures[f]], n[l, figures[f]], lag[l, figures[f]]
    q = med[l, "quillbay"]; m = med[l, "bare-morph"]; r = med[l, "bare-reload"]
    if (q > 0 && m > 0) {
      if (l + 0 >= 5000) printf "  quillbay - 200 ms over bare morph: %.2f (goal <= 1.15; p95 %.2f)\n", (q - 200) / m, (p95[l, "quillbay"] - 200) / p95[l, "bare-morph"]
      else printf "  quillbay / bare morph: %.2f (goal <= 1.15; p95 %.2f)\n", q / m, p95[l, "quillbay"] / p95[l, "bare-morph"]
    }
    if (q > 0 && r > 0) printf "  bare reload / quillbay: %.2f (goal >= 1.3; p95 %.2f)\n", r / q, p95[l, "bare-reload"] / p95[l, "quillbay"]
    printf "  quillbay while typing: %s (goal: 0 loads, 0 req lines, 0 lostLoads)\n", panel[l]
  }
}' "$results"

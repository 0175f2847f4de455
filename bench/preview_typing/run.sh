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
#   PAINTINGS="same other" bench/preview_typing/run.sh       (also the bare window
#                                 painting the other way than the program does)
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
for painting in ${PAINTINGS:-same}; do
  for lines in ${LINES:-200 5000}; do
    echo "== the ${lines}-line page, the bare window painting the ${painting} way" >&2
    timeout --kill-after=10 1800 "$bench" --quillbay "$build/quillbay" --work "$root/run-$painting-$lines" \
      --lines "$lines" --samples "$samples" --block "$block" --warmup "$warmup" --painting "$painting" |
      tee -a "$results" >&2 || echo "typing bench: the ${lines}-line run (${painting}) ended badly" >&2
  done
done

table=$(awk -f bench/preview_typing/table.awk "$results")
echo "$table"
if [ -n "${PREVIEW_TYPING_RESULT:-}" ]; then printf '%s\n' "$table" >"$PREVIEW_TYPING_RESULT"; fi

#!/usr/bin/env bash
# Start-up benchmark: launch of build/quillbay to the first paint of its page
# (timed from outside by the probe: screen damage, then page pixels in the
# window), against a bare WebKitGTK window loading one small page from
# memory. Both start cold, alternating, in one Xvfb run, each with fresh
# XDG_CONFIG_HOME, XDG_STATE_HOME and TMPDIR. Prints every run, the median of
# the per-pair ratios with their min and max, and the peak memory (PSS summed
# over the program and its WebKit helper processes) at first paint and with
# the editor loaded, beside the bare window's.
#
# The bare window makes the program's own painting choice (processor
# painting where there is no GPU render node, bench/bare_painting.h), so
# the two paint alike.
#
#   bench/startup/run.sh [PAIRS]        (15 by default; QUILLBAY_BUILD=build)
#   BOTH_PAINTINGS=1 bench/startup/run.sh   (also a bare window that keeps
#   the engine's GL painting in each round, and its figures beside)
#   BARE_FLAGS=--no-acceleration bench/startup/run.sh   (the bare window
#   drawn without hardware acceleration, to show what that setting is worth)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUILLBAY_BUILD:-build}
pairs=${1:-15}
if [ -z "${QB_INSIDE_XVFB:-}" ]; then
  QB_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
export GDK_BACKEND=x11
unset DBUS_SESSION_BUS_ADDRESS

probe="$build/bench/startup-probe"
bare="$build/bench/bare-webkit-window"
for tool in "$probe" "$bare" "$build/quillbay"; do
  [ -x "$tool" ] || { echo "startup bench: $tool is not built" >&2; exit 1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# One run of either program in folders of its own.
start() {
  local folder="$root/$1"
  shift
  mkdir -p "$folder/config" "$folder/state" "$folder/tmp"
  XDG_CONFIG_HOME="$folder/config" XDG_STATE_HOME="$folder/state" TMPDIR="$folder/tmp" "$probe" "$@"
}
app_run() { start "app$1" Quillbay "$build/quillbay"; }
bare_run() { start "bare$1" bare-webkit "$bare" ${BARE_FLAGS:-}; }
bare_gl_run() { start "baregl$1" bare-webkit "$bare" --gl-painting; }
both=${BOTH_PAINTINGS:-}

app_lines=() bare_lines=() bare_gl_lines=()
# One unrecorded start of each first, so neither pays for the disk cache
# alone; then the pairs, the order inside a pair alternating too, so a slow
# spell of the machine falls on both alike.
app_run 0 >/dev/null
bare_run 0 >/dev/null
for i in $(seq 1 "$pairs"); do
  if [ $((i % 2)) -eq 1 ]; then
    a=$(app_run "$i")
    b=$(bare_run "$i")
  else
    b=$(bare_run "$i")
    a=$(app_run "$i")
  fi
  app_lines+=("$a")
  bare_lines+=("$b")
  if [ -n "$both" ]; then
    g=$(bare_gl_run "$i")
    bare_gl_lines+=("$g")
    echo "round $i: quillbay $a | bare $b | bare GL painting $g" >&2
  else
    echo "pair $i: quillbay $a | bare $b" >&2
  fi
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -n "s/.*$1=\([0-9.-]*\).*/\1/p"; }
values() { local -n lines=$1; printf '%s\n' "${lines[@]}" | field "$2"; }
# Per-pair ratios of one field, quillbay over the bare window named.
ratios() { paste <(values app_lines "$1") <(values "$2" "$1") | awk '{ printf "%.3f\n", $1 / $2 }'; }
summary() {
  local name=$1 unit=$2 against=${3:-bare_lines} label=${4:-bare}
  local r
  r=$(ratios "$name" "$against")
  printf '%-13s quillbay median %s %s, %s median %s %s; per-pair ratio median %s (min %s, max %s)\n' "$name" \
    "$(values app_lines "$name" | median)" "$unit" "$label" "$(values "$against" "$name" | median)" "$unit" \
    "$(median <<<"$r")" "$(sort -g <<<"$r" | head -1)" "$(sort -g <<<"$r" | tail -1)"
}

echo "quillbay paint (ms): $(values app_lines paint_ms | tr '\n' ' ')"
echo "bare paint (ms):     $(values bare_lines paint_ms | tr '\n' ' ')"
summary map_ms ms
summary paint_ms ms
summary pss_paint_kb kB
summary pss_peak_kb kB
if [ -n "$both" ]; then
  echo "against the bare window that keeps GL painting:"
  for f in map_ms:ms paint_ms:ms pss_paint_kb:kB pss_peak_kb:kB; do summary "${f%%:*}" "${f##*:}" bare_gl_lines "bare-GL"; done
fi
echo "goals: paint_ms ratio at most 1.30; pss ratios at most 1.30"
echo "(pss_paint_kb: peak PSS until first paint; pss_peak_kb: peak until the settle time after it, the editor loaded)"

#!/usr/bin/env bash
# Start-up benchmark: launch of build/quillbay to its window being shown at
# the page's show_window request, against a bare WebKitGTK window loading one
# empty page from memory, both started fresh several times in one Xvfb run.
# Prints the medians, their ratio and the peak memory (PSS and RSS summed
# over the process and its WebKit helper processes).
#
#   bench/startup/run.sh [RUNS]        (QUILLBAY_BUILD=build by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUILLBAY_BUILD:-build}
runs=${1:-7}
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
app_lines=() bare_lines=()
# Alternating, so a slow spell of the machine falls on both alike; one
# unrecorded start of each first, so neither pays for the disk cache alone.
for i in $(seq 0 "$runs"); do
  run="$root/run$i"
  mkdir -p "$run/config" "$run/state" "$run/tmp"
  line=$(XDG_CONFIG_HOME="$run/config" XDG_STATE_HOME="$run/state" TMPDIR="$run/tmp" \
    "$probe" Quillbay "$build/quillbay")
  bare_line=$("$probe" bare-webkit "$bare")
  if [ "$i" -gt 0 ]; then app_lines+=("$line"); bare_lines+=("$bare_line"); fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

app_ms=$(printf '%s\n' "${app_lines[@]}" | field ms | median)
bare_ms=$(printf '%s\n' "${bare_lines[@]}" | field ms | median)
app_pss=$(printf '%s\n' "${app_lines[@]}" | field peak_pss_kb | sort -n | tail -1)
app_rss=$(printf '%s\n' "${app_lines[@]}" | field peak_rss_kb | sort -n | tail -1)
bare_pss=$(printf '%s\n' "${bare_lines[@]}" | field peak_pss_kb | sort -n | tail -1)
echo "quillbay runs (ms): $(printf '%s\n' "${app_lines[@]}" | field ms | tr '\n' ' ')"
echo "bare runs (ms):     $(printf '%s\n' "${bare_lines[@]}" | field ms | tr '\n' ' ')"
echo "median launch to shown: quillbay ${app_ms} ms, bare WebKitGTK window ${bare_ms} ms"
awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN { printf "ratio: %.2f (goal: at most 1.30)\n", a / b }'
echo "peak memory of the process tree: quillbay ${app_pss} kB PSS (${app_rss} kB RSS summed), bare window ${bare_pss} kB PSS"

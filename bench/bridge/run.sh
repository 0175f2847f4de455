#!/usr/bin/env bash
# Runs the bridge round-trip benchmark in both windows under one Xvfb, the
# bare handler first, then the window's own bridge, RUNS times each
# alternating, and prints every row.
#
#   bench/bridge/run.sh [RUNS]        (2 by default; QUILLBAY_BUILD=build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUILLBAY_BUILD:-build}
runs=${1:-2}
if [ -z "${QB_INSIDE_XVFB:-}" ]; then
  QB_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
export GDK_BACKEND=x11
unset DBUS_SESSION_BUS_ADDRESS
bench="$build/bench/bridge-bench"
[ -x "$bench" ] || { echo "bridge bench: $bench is not built" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export XDG_CONFIG_HOME="$root/config" XDG_STATE_HOME="$root/state" TMPDIR="$root/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$TMPDIR"
for i in $(seq 1 "$runs"); do
  for mode in bare quillbay; do
    echo "== $mode, run $i"
    "$bench" "$mode"
  done
done

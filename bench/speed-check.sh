#!/usr/bin/env bash
# The speed check three times in the real window under Xvfb, each with fresh
# configuration, state and temporary folders and the launch time handed over
# in --speed-start=, then each row's median, p95 and percentOver20 per run.
# Goals on the reference machine: loads (full page loads while typing) and
# lostLoads 0; percentOver20 at most 2 for keyBurst, dividerDrag,
# codeScrollHuge and previewScroll. With PREVIEW_TYPING_RESULT naming the
# bare-page figures of the live-page typing benchmark, keyHtml, keyCss and
# keyHuge are printed beside them. Not part of CI: the figures depend on the
# machine.
#   bash bench/speed-check.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
program="${QUILLBAY_BUILD:-build}/quillbay"
[ -x "$program" ] || { echo "speed-check: $program is not built" >&2; exit 1; }
runs=${1:-3}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

reports=()
for run in $(seq 1 "$runs"); do
  (
    export TMPDIR=$(mktemp -d -p "$root" tmp.XXXXXX)
    export XDG_CONFIG_HOME=$(mktemp -d -p "$TMPDIR" config.XXXXXX)
    export XDG_STATE_HOME=$(mktemp -d -p "$TMPDIR" state.XXXXXX)
    export GDK_BACKEND=x11
    unset DBUS_SESSION_BUS_ADDRESS GTK_THEME
    timeout --kill-after=10 600 xvfb-run -a -s "-screen 0 1600x1000x24" "$program" --speed-check --speed-start="$(date +%s%3N)"
    cp "$XDG_STATE_HOME/app.marrowfen.quillbay/logs/speed-latest.json" "$root/run-$run.json"
  ) || echo "speed-check: run $run ended badly" >&2
  reports+=("$root/run-$run.json")
done

node bench/speed/summary.mjs "${reports[@]}"

#!/usr/bin/env bash
# Typing into a 240 KB style sheet at 20 keys a second: the real program
# against a plain CodeMirror view with the CSS language and the same text in
# the same window, keys pressed through the X test extension. Prints one
# RESULT line with both medians and p95s and their ratios. Nothing is
# asserted: the figures depend on the machine.
#
#   bench/style_typing/run.sh [RULES] [RATE] [BLOCKS] [ELEMENTS]   (10000 20 12 2000; QUILLBAY_BUILD=build)
# The page beside the sheet holds ELEMENTS paragraphs that use its rules;
# SIDE=hidden types with the My page side hidden.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUILLBAY_BUILD:-build}
if [ -z "${QB_INSIDE_XVFB:-}" ]; then
  QB_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
export GDK_BACKEND=x11
unset DBUS_SESSION_BUS_ADDRESS GTK_THEME
bench="$build/bench/style-typing-bench"
for tool in "$bench" "$build/quillbay"; do
  [ -x "$tool" ] || { echo "style typing bench: $tool is not built" >&2; exit 1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
timeout --kill-after=10 1800 "$bench" --quillbay "$build/quillbay" --work "$root" --rules "${1:-10000}" \
  --rate "${2:-20}" --blocks "${3:-12}" --elements "${4:-2000}" --side "${SIDE:-shown}"

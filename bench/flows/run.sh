#!/usr/bin/env bash
# Page-side timing of the project flows in the real window: a saved 3-file
# project opened to its tab shown (40 rounds) against read_files of its
# paths, and against the fair floor (read_files, a bare editor view of the
# page with its layout forced, one folder_stamp), and Save of a changed 4 MB page to "Saved!" against write_files of
# the same text. Prints the medians and their ratios.
#
#   bench/flows/run.sh        (QUILLBAY_BUILD=build by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUILLBAY_BUILD:-build}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export TMPDIR=$root XDG_CONFIG_HOME=$root/config XDG_STATE_HOME=$root/state GDK_BACKEND=x11
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
unset DBUS_SESSION_BUS_ADDRESS
timeout 300 xvfb-run -a "$build/quillbay" --self-test=bench-flows
node -e '
const report = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
for (const row of report.results) console.log(`${row.name}: ${row.ms} ms against ${row.base} ms, ratio ${row.ratio}`);
' "$XDG_STATE_HOME/app.marrowfen.quillbay/logs/selftest-latest.json"

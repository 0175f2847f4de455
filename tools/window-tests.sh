#!/usr/bin/env bash
# First each test run is started with a page that throws early and must
# still end within a minute with a fresh report naming the fault.
# Runs the built-in self-test in the real window under Xvfb, with fresh
# configuration, state and temporary folders so no user's preferences are
# touched, and fails unless the run writes a fresh report that holds what
# tools/check-selftest.mjs asks: the whole catalogue, each of its 202 names
# once and in order, every row passing; then each measurement run once, with
# all its rows. A second program checks that a page in a sandboxed preview
# frame cannot reach the host and that dropped files reach the page as one
# "leave" and then the paths.
# A third checks that the native menu's keys reach the page exactly once.
# The smoke test and the speed check run like the self-test; their reports
# are checked by tools/learner-runs.mjs.
# Then the program is stopped from outside: a SIGTERM right after a change,
# SIGKILLs during auto-saves of a big page, and a second start handing its
# path to the first over the session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILLBAY_BUILD:-build}
program="$build/quillbay"
[ -x "$program" ] || { echo "window-tests: $program is not built" >&2; exit 1; }

run_root=$(mktemp -d)
trap 'rm -rf "$run_root"' EXIT

# Inside a run's subshell: fresh temporary, configuration and state folders.
# The state folder lies outside the temporary folder, as on a learner's
# machine: no row may depend on reading the logs through the test commands.
fresh_folders() {
  export TMPDIR=$(mktemp -d -p "$run_root" tmp.XXXXXX)
  export XDG_CONFIG_HOME=$(mktemp -d -p "$TMPDIR" config.XXXXXX)
  export XDG_STATE_HOME=$(mktemp -d -p "$run_root" state.XXXXXX)
  export GDK_BACKEND=x11
  unset DBUS_SESSION_BUS_ADDRESS
}

# Runs the program under Xvfb for at most SECONDS with ARGS; fails the run
# named LABEL when the program fails or leaves $prefs other than the copy
# seeded in $TMPDIR/prefs.seeded.
run_window() {
  local label=$1 seconds=$2
  shift 2
  local status=0
  timeout --kill-after=10 "$seconds" xvfb-run -a "$program" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "window-tests: the $label run ended with status $status" >&2
    exit 1
  fi
  if ! cmp -s "$prefs" "$TMPDIR/prefs.seeded"; then
    echo "window-tests: the $label run changed prefs.json" >&2
    exit 1
  fi
}

# Inside a run's subshell: a seeded prefs.json with no session, which must
# come out byte for byte as it went in; sets $prefs.
seed_prefs() {
  prefs="$XDG_CONFIG_HOME/app.marrowfen.quillbay/prefs.json"
  mkdir -p "$(dirname "$prefs")"
  printf '{\n  "textSize": 16,\n  "savePlace": null,\n  "tried": ["css-colors"],\n  "typingHelpers": true,\n  "autosave": false,\n  "session": null,\n  "windowSize": null\n}' >"$prefs"
  cp "$prefs" "$TMPDIR/prefs.seeded"
}

# A run whose page throws early still ends within a minute with a fresh
# report that names the fault: RUN (selftest, smoke or speed) is started with
# --test-fault=WHERE, a switch the host hands the page in test runs only,
# which throws in the boot ("boot") or at the start of the run ("start").
fault_run() {
  local run=$1 where=$2 switch
  case $run in
    selftest) switch=--self-test ;;
    smoke) switch=--smoke-test ;;
    speed) switch=--speed-check ;;
  esac
  (
    fresh_folders
    unset GTK_THEME
    seed_prefs
    started=$(date +%s)
    run_window "$run (a fault at $where)" 60 "$switch" "--test-fault=$where"
    node tools/check-fault-run.mjs "$run" "$where" "$XDG_STATE_HOME/app.marrowfen.quillbay/logs" "$started"
  )
}

for run in selftest smoke speed; do
  for where in boot start; do
    fault_run "$run" "$where"
  done
done

# One self-test run with fresh folders; THEME is a GTK_THEME value or empty
# for the desktop's default (light) look; FILTER picks a measurement run.
# tools/check-selftest.mjs says what the report must hold.
self_test() {
  local theme=$1 filter=${2:-}
  local look=${filter:-${theme:-light}}
  (
    fresh_folders
    if [ -n "$theme" ]; then export GTK_THEME=$theme; else unset GTK_THEME; fi

    report="$XDG_STATE_HOME/app.marrowfen.quillbay/logs/selftest-latest.json"
    rm -f "$report"
    seed_prefs
    started=$(date +%s)

    run_window "self-test ($look)" "${QUILLBAY_SELFTEST_TIMEOUT:-900}" "--self-test${filter:+=$filter}"
    node tools/check-selftest.mjs "$report" "$started" "$look"
  )
}

# Every row of the catalogue is demanded.
export QB_SELFTEST_STRICT=1
self_test ""
# The look must hold in the dark theme too (the toolbar's fit, the styles).
self_test "Adwaita:dark"
# The measurement runs, each once with fresh folders; no time is checked.
for measure in lost perf huge drag; do
  self_test "" "$measure"
done

# The smoke test and the speed check, each with fresh folders and a seeded
# prefs.json that must come out byte for byte as it went in: a test run
# keeps its preferences in memory. RUN is smoke or speed. A failed smoke step,
# a problem of the speed check or a missing row fails the run.
learner_run() {
  local run=$1
  (
    fresh_folders
    unset GTK_THEME
    logs="$XDG_STATE_HOME/app.marrowfen.quillbay/logs"
    prefs="$XDG_CONFIG_HOME/app.marrowfen.quillbay/prefs.json"
    site=$(mktemp -d -p "$TMPDIR" site.XXXXXX)
    mkdir -p "$(dirname "$prefs")" "$logs"
    rm -f "$logs"/smoke-*.json "$logs"/speed-*.json
    # The speed check counts the tabs the session brings back, so its session
    # names a page that is there; the smoke test starts on the start screen.
    printf '<!doctype html>\n<html>\n<body>\n  <h1>Seeded</h1>\n</body>\n</html>\n' >"$site/index.html"
    if [ "$run" = speed ]; then
      session="{\"tabs\": [\"$site/index.html\"], \"active\": \"$site/index.html\", \"side\": \"shown\"}"
    else
      session=null
    fi
    printf '{\n  "textSize": 16,\n  "savePlace": "%s",\n  "tried": ["css-colors"],\n  "typingHelpers": true,\n  "autosave": false,\n  "session": %s,\n  "windowSize": null\n}' "$site" "$session" >"$prefs"
    cp "$prefs" "$TMPDIR/prefs.seeded"
    started=$(date +%s)

    if [ "$run" = smoke ]; then
      run_window smoke "${QUILLBAY_SMOKE_TIMEOUT:-600}" --smoke-test
    else
      run_window speed "${QUILLBAY_SPEED_TIMEOUT:-600}" --speed-check --speed-start="$(date +%s%3N)"
    fi
    node tools/learner-runs.mjs "$run" "$logs" "$started" "$TMPDIR"
  )
}

export QB_SMOKE_STRICT=1 QB_SPEED_STRICT=1
learner_run smoke
learner_run speed

# Built with the window, so it is never skipped: a missing check is a failure.
timeout --kill-after=10 120 xvfb-run -a -s "-screen 0 1600x1000x24" "$build/quillbay-bridge-check"

if [ -x "$build/quillbay-menu-check" ]; then
  timeout --kill-after=10 120 xvfb-run -a "$build/quillbay-menu-check"
fi

for check in sigterm sigkill; do
  timeout --kill-after=10 280 xvfb-run -a node tools/window-checks.mjs "$program" "$check"
done
timeout --kill-after=10 120 dbus-run-session -- xvfb-run -a node tools/window-checks.mjs "$program" handover

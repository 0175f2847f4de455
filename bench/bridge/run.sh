#!/usr/bin/env bash
# Runs the bridge round-trip benchmark in both windows under one Xvfb, the
# bare handler first, then the window's own bridge, RUNS times each
# alternating, and prints every row, then per row the median, min and max of
# the per-run ratios of ms a call, window over bare.
#
#   bench/bridge/run.sh [RUNS] [writes]   (2 by default; QUILLBAY_BUILD=build;
#                                          writes: only the write_files rows)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUILLBAY_BUILD:-build}
runs=${1:-2}
rows=${2:-}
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
tagged="$root/rows.txt"
for i in $(seq 1 "$runs"); do
  for mode in bare quillbay; do
    echo "== $mode, run $i"
    "$bench" "$mode" $rows | tee >(sed "s/^/$mode /" >>"$tagged")
  done
done
sleep 0.2  # the tagging subshells finish their last lines
# Per row, the ratio of ms a call in each run, window over bare.
pairs=$(awk '
  $1 == "bare" || $1 == "quillbay" {
    label = $2 " " $3 " " $4; sub(/ calls=.*/, "", label)
    for (i = 2; i <= NF; ++i)
      if ($i ~ /^ms_per_call=/) { split($i, kv, "="); ms[$1, label, ++count[$1, label]] = kv[2]; labels[label] = 1 }
  }
  END {
    for (label in labels)
      for (n = 1; n <= count["quillbay", label] && n <= count["bare", label]; ++n)
        if (ms["bare", label, n] > 0) printf "%s\t%.3f\n", label, ms["quillbay", label, n] / ms["bare", label, n]
  }' "$tagged")
cut -f1 <<<"$pairs" | sort -u | while IFS= read -r label; do
  r=$(awk -F'\t' -v l="$label" '$1 == l { print $2 }' <<<"$pairs" | sort -g)
  k=$(wc -l <<<"$r")
  med=$(awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }' <<<"$r")
  printf 'ratio %-40s median %s (min %s, max %s) over %s runs\n' "$label" "$med" "$(head -1 <<<"$r")" "$(tail -1 <<<"$r")" "$k"
done

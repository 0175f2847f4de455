#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS seconds (default 20). Fails when any target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLBAY_FUZZ=ON -DQUILLBAY_WINDOW=OFF -DQUILLBAY_TESTS=OFF -DQUILLBAY_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets

status=0
for src in fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  # Seeds kept in the tree (fuzz/corpus/NAME) join the run's own corpus.
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("../fuzz/corpus/$name")
  echo "-- $name for ${seconds}s"
  if ! (cd build-fuzz && "./fuzz/$name" -max_total_time="$seconds" -print_final_stats=0 \
        -artifact_prefix="fuzz/$name-" "corpus/$name" "${seeds[@]}" 2>"fuzz/$name.log"); then
    tail -n 40 "build-fuzz/fuzz/$name.log"
    echo "$name found a crash; the input is in build-fuzz/fuzz/$name-*"
    status=1
  fi
done
exit "$status"

#!/usr/bin/env bash
# Builds Quillbay and runs every test: GoogleTest, the page's node tests,
# the fuzz targets for a short fixed time, and the built-in test runs in the
# real window under Xvfb. Fails when any of them fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh

echo "== GoogleTest"
ctest --test-dir build --output-on-failure -j "$(nproc)"

if compgen -G "tests/page/*.test.js" >/dev/null; then
  echo "== node --test"
  node --test tests/page/
fi

if compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
  echo "== fuzz (short, fixed time)"
  bash tools/fuzz.sh 20
fi

if [ -x build/quillbay ]; then
  echo "== self-test in the real window"
  bash tools/window-tests.sh
fi

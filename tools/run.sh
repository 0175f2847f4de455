#!/usr/bin/env bash
# Builds Quillbay and starts it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
if [ ! -x build/quillbay ]; then
  echo "The window is not built yet; build/quillbay-call runs the host's commands." >&2
  exit 1
fi
exec build/quillbay "$@"

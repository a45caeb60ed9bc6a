#!/usr/bin/env bash
# The main job: builds the tree and runs the most complete end-to-end path that exists.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vorel_install_deps

build=${VOREL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(vorel_jobs)"

if [ -f "$build/Managed/WorldTool.exe" ]; then
  exec mono --debug "$build/Managed/WorldTool.exe" demo --out "${VOREL_OUT_DIR:-$build/out}" "$@"
fi
echo "Vorel built: $build/lib/libvorel.so. The world tool is not built yet; nothing else to run."

#!/usr/bin/env bash
# The main job: builds the tree and runs the most complete end-to-end path that exists.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vorel_install_deps

build=${VOREL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(vorel_jobs)"

# The player, headless, from the Data folder the content builder makes in the build folder.
if [ -f "$build/Data/mainData" ]; then
  echo "vorel-player -batchmode -virtual-clock -bundlePath $build -frames 300"
  status=0
  player_out=$("$build/bin/vorel-player" -batchmode -virtual-clock -bundlePath "$build" -frames 300 2>&1) || status=$?
  printf '%s\n' "$player_out" | grep -E -- '-> |   [a-z]|Initialize engine|^StartupLog (Awake|Start)' || true
  # The first scene's script logs every frame; its last count stands for them.
  printf '%s\n' "$player_out" | grep -E '^StartupLog Update' | tail -n 1 || true
  if [ "$status" -ne 0 ]; then
    echo "vorel-player ended with status $status"
    exit "$status"
  fi
else
  echo "No $build/Data/mainData yet: the player run is skipped."
fi

# The scripted preview: a behaviour builds the voxel library's world as meshes and captures it, at
# ES 3.0 and at ES 2.0; each picture is compared with its golden image.
if [ -f "$build/PreviewData/Data/mainData" ]; then
  Tests/Content/VoxelPreview/run_preview.sh "$build"
else
  echo "No $build/PreviewData yet: the preview run is skipped."
fi

if [ -f "$build/Managed/WorldTool.exe" ]; then
  exec mono --debug "$build/Managed/WorldTool.exe" demo --out "${VOREL_OUT_DIR:-$build/out}" "$@"
fi
echo "Vorel built: $build/lib/libvorel.so. The world tool is not built yet; nothing else to run."

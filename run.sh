#!/usr/bin/env bash
# The main job: builds the tree and runs the most complete end-to-end path that exists.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vorel_install_deps
vorel_runtime_dir

build=${VOREL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(vorel_jobs)"

# Pillow reads the frame dumps: the system interpreter has Debian's python3-pil (installed above).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
tests=Tools/DataBuilder/Tests

# The device a player run started, by renderer kind (the GL version string names ES 3 for both
# contexts on Mesa; each device prints its own creation line).
print_device() {
  if grep -q 'Creating OpenGL ES 3.0 graphics device' <<<"$1"; then
    echo "  device: renderer kind 11 (OpenGL ES 3.0)"
  elif grep -q 'Creating OpenGLES2.0 graphics device' <<<"$1"; then
    echo "  device: renderer kind 8 (OpenGL ES 2.0)"
  else
    echo "  device: none started"
  fi
}

# The render tests' small scene (the build's RenderTestData target writes its Data folder) drawn by
# the player at both levels, each frame dump compared with its golden.
render_bundle="$build/TestData/Render"
if [ -f "$render_bundle/Data/mainData" ]; then
  mkdir -p "$build/out"
  differs=0
  for row in "ES30|" "ES20|$tests/Profiles/refuse-gles3.profile"; do
    level=${row%%|*}
    profile=${row#*|}
    frame="$build/out/render-small-$level.png"
    args=(-batchmode -virtual-clock -bundlePath "$render_bundle" -screen 160x120 -frames 60 -dump-frame 30 "$frame")
    [ -n "$profile" ] && args+=(-device "$profile")
    echo "vorel-player ${args[*]}"
    status=0
    player_out=$("$build/bin/vorel-player" "${args[@]}" 2>&1) || status=$?
    print_device "$player_out"
    if [ "$status" -ne 0 ]; then
      printf '%s\n' "$player_out" | tail -n 20
      echo "vorel-player ended with status $status"
      exit "$status"
    fi
    "$python" "$tests/compare_png.py" "$tests/Render/Goldens/small.png" "$frame" || differs=1
  done
  if [ "$differs" -ne 0 ]; then
    echo "The small scene differs from its golden."
    exit 1
  fi
else
  echo "No $render_bundle/Data/mainData: the render runs are skipped."
fi

# The game played headless end to end (Tests/Content/GameRun/run_game.sh): a new flat world over
# build/GameRun at OpenGL ES 3.0 and 2.0, a tile picked, placed and dug, the world saved, the game
# started again and the save loaded; each run's device, status and timing, the frames against their
# goldens, the sound file, the slot and the preferences checked. It stops at the first failed check.
if [ -f "$build/GameRun/Data/mainData" ] && [ -f "$build/GameRun/Config/Generators.xml" ]; then
  Tests/Content/GameRun/run_game.sh "$build"
else
  echo "No $build/GameRun bundle yet: the game run is skipped."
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

#!/usr/bin/env bash
# The main job: builds the tree and runs the most complete end-to-end path that exists.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vorel_install_deps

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

# Plays the game headless over a bundle with scripted touches at 854 x 480 until its save: the
# bundle, the input script, the frame count, the frame dumped and its file. Saves and preferences
# go to a temporary folder; the game controller's own lines are printed.
play_game() {
  local bundle=$1 script=$2 frames=$3 dump=$4 frame=$5
  mkdir -p "$build/out"
  local game_home args status=0 player_out
  game_home=$(mktemp -d)
  args=(-batchmode -virtual-clock -bundlePath "$bundle" -screen 854x480@1 -input "$script" -frames "$frames"
        -dump-frame "$dump" "$frame")
  echo "vorel-player ${args[*]}"
  player_out=$(XDG_DATA_HOME="$game_home/data" XDG_STATE_HOME="$game_home/state" \
               "$build/bin/vorel-player" "${args[@]}" 2>&1) || status=$?
  rm -rf "$game_home"
  # The game controller's own lines: its states, the world entered, the edits' sounds, the save.
  printf '%s\n' "$player_out" | grep -E -- '-> |   [a-z]|Initialize engine|^Tarnholm: ' || true
  print_device "$player_out"
  if [ "$status" -ne 0 ]; then
    echo "vorel-player ended with status $status"
    exit "$status"
  fi
  if ! grep -q '^Tarnholm: saved slot 1' <<<"$player_out"; then
    echo "the game did not reach its save"
    exit 1
  fi
}

# The game from the Data folder the content builder makes in the build folder, through its menus
# (Game/Client/Tests/menu.input): "New world", "Create", the generation, the game entered, the
# in-game menu button, "Save" and slot 1. Frame 390 goes to build/out/game-frame.png.
if [ -f "$build/Data/mainData" ]; then
  play_game "$build" Game/Client/Tests/menu.input 400 390 "$build/out/game-frame.png"
  echo "The game's frame 390: $build/out/game-frame.png"
else
  echo "No $build/Data/mainData yet: the player run is skipped."
fi

# The game played through its controls over the flat test world of build/GameRun (the GameRunBundle
# target), Game/Client/Tests/play.input: a walk with the stick, the tile picker opened from the HUD,
# grass picked, a drag on the touch catcher looking down, the grass placed with a tap, dug with a
# hold, and the save. Frame 380 (the tile in hand, looking down) goes to build/out/game-play.png;
# ClientGameRun checks the saved tile.
if [ -f "$build/GameRun/Data/mainData" ] && [ -f "$build/GameRun/Config/Generators.xml" ]; then
  play_game "$build/GameRun" Game/Client/Tests/play.input 560 380 "$build/out/game-play.png"
  echo "The played game's frame 380: $build/out/game-play.png"
else
  echo "No $build/GameRun bundle yet: the played run is skipped."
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

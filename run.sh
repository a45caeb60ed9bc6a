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

# The game, played headless from the Data folder the content builder makes in the build folder, with
# the scripted touches of Game/Client/Tests/menu.input at 854 x 480: "New world", "Create", the
# generation, the game entered, the in-game menu button, "Save" and slot 1. Saves and preferences go
# to a temporary folder. Frame 390 (in the game, its buttons on the HUD) goes to
# build/out/game-frame.png.
if [ -f "$build/Data/mainData" ]; then
  mkdir -p "$build/out"
  game_home=$(mktemp -d)
  game_frame="$build/out/game-frame.png"
  game_args=(-batchmode -virtual-clock -bundlePath "$build" -screen 854x480@1 -input Game/Client/Tests/menu.input
             -frames 400 -dump-frame 390 "$game_frame")
  echo "vorel-player ${game_args[*]}"
  status=0
  player_out=$(XDG_DATA_HOME="$game_home/data" XDG_STATE_HOME="$game_home/state" \
               "$build/bin/vorel-player" "${game_args[@]}" 2>&1) || status=$?
  rm -rf "$game_home"
  # The game controller's own lines: its states, the world entered, the save.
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
  echo "The game's frame 390, in the game: $game_frame"
else
  echo "No $build/Data/mainData yet: the player run is skipped."
fi

# The game played through its controls over the flat test world of build/GameRun (the GameRunBundle
# target): Game/Client/Tests/play.input opens the tile picker from the HUD, picks grass, looks down
# with a drag on the touch catcher, places the grass with a tap, digs it with a hold and saves.
# Frame 380 (the tile in hand, looking down) goes to build/out/game-play.png.
if [ -f "$build/GameRun/Data/mainData" ] && [ -f "$build/GameRun/Config/Generators.xml" ]; then
  game_home=$(mktemp -d)
  play_frame="$build/out/game-play.png"
  play_args=(-batchmode -virtual-clock -bundlePath "$build/GameRun" -screen 854x480@1 -input Game/Client/Tests/play.input
             -frames 560 -dump-frame 380 "$play_frame")
  echo "vorel-player ${play_args[*]}"
  status=0
  player_out=$(XDG_DATA_HOME="$game_home/data" XDG_STATE_HOME="$game_home/state" \
               "$build/bin/vorel-player" "${play_args[@]}" 2>&1) || status=$?
  rm -rf "$game_home"
  printf '%s\n' "$player_out" | grep -E '^Tarnholm: (state|entered|saved|no sound)' || true
  if [ "$status" -ne 0 ]; then
    echo "vorel-player ended with status $status"
    exit "$status"
  fi
  if ! grep -q '^Tarnholm: saved slot 1' <<<"$player_out"; then
    echo "the played game did not reach its save"
    exit 1
  fi
  echo "The played game's frame 380: $play_frame (ClientGameRun checks the saved tile)"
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

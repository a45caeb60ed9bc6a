#!/usr/bin/env bash
# Plays the UI kit's scenes (build/UIKitData, the text scene build/UIKitTextData) at ES 3.0 and at ES 2.0, writes frame 30 of each and
# compares it with its golden picture within 2 per channel (the preview's comparison tool); then
# taps the tap scene's sprite (build/UIKitTapData) and counts its "clicked" lines, and presses the
# button scene's button (build/UIKitButtonsData) with two input scripts, touches the control
# scene's slider (build/UIKitControlsData), types into the text input scene's field
# (build/UIKitInputData), drags the scroll scene's list (build/UIKitScrollData) and taps the menu
# scene's choice list and its second item (build/UIKitMenuData), slides in the animated menu and
# ticks its toggle with the game's time frozen (build/UIKitAnimatedMenuData), drags an item of the
# drag and drop scene (build/UIKitDragDropData) onto its frame and away, and shows the samples
# scene's downloaded picture and typed label (build/UIKitSamplesData).
#   run_uikit.sh <build folder> [--write-goldens]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
compare="$here/../VoxelPreview/compare_preview.py"
out="$build/uikit-out"
rm -rf "$out"
mkdir -p "$out"
status=0
write_goldens=no
if [ "${2:-}" = "--write-goldens" ]; then
  write_goldens=yes
fi
# Plays one scene run at one device level (ES 2.0 through the preview's device profile) with the
# given home folder: sets $log (the player's output) and $run_status, and fails the run when a
# script of the scene threw.
#   play_scene <device> <home folder> <scene label> <player arguments...>
play_scene() {
  local device="$1" home="$2" label="$3"
  shift 3
  mkdir -p "$home"
  local args=(-batchmode -virtual-clock -screen 160x120@1 "$@")
  if [ "$device" = es2 ]; then
    args+=(-device "$here/../VoxelPreview/es2.profile")
  fi
  echo "vorel-player ${args[*]} ($device)"
  run_status=0
  log=$(XDG_DATA_HOME="$home" "$build/bin/vorel-player" "${args[@]}" 2>&1) || run_status=$?
  if printf '%s\n' "$log" | grep -E 'Exception|NullReference' >/dev/null; then
    printf '%s\n' "$log" | grep -E -A3 'Exception|NullReference' | head -20
    echo "$device: a script of the $label failed"
    status=1
  fi
}
# Compares a run's picture with its golden one, or writes the golden one with --write-goldens.
#   against_golden <device> <picture> <golden>
against_golden() {
  if [ "$write_goldens" = yes ]; then
    cp "$2" "$3"
    echo "$1: golden picture $(basename "$3") written"
  else
    python3 "$compare" "$2" "$3" || status=1
  fi
}
# Plays one scene run and compares its picture with its golden one.
#   play_against_golden <device> <scene label> <picture> <golden> <player arguments...>
play_against_golden() {
  local device="$1" label="$2" picture="$3" golden="$4"
  shift 4
  play_scene "$device" "$out/$(basename "$picture" .png)-home" "$label" "$@"
  if [ "$run_status" -ne 0 ]; then
    printf '%s\n' "$log" | tail -20
    echo "$device: the $label ended with status $run_status"
    status=1
  else
    against_golden "$device" "$picture" "$golden"
  fi
}
for scene in sprites text; do
  bundle="$build/UIKitData"
  if [ "$scene" = text ]; then
    bundle="$build/UIKitTextData"
  fi
  for device in es3 es2; do
    picture="$out/$scene-$device.png"
    play_scene "$device" "$out/$device-home" "$scene scene" -bundlePath "$bundle" -frames 60 -dump-frame 30 "$picture"
    printf '%s\n' "$log" | grep -oE 'Creating OpenGL ?ES ?[0-9.]+ graphics device' | sed "s/^/$device: /" || true
    if [ "$run_status" -ne 0 ]; then
      echo "$device: vorel-player ended with status $run_status"
      exit "$run_status"
    fi
    against_golden "$device" "$picture" "$here/$scene-$device.png"
  done
done
# The tap scene: one scripted tap on its sprite gives exactly one "clicked" line on both devices.
for device in es3 es2; do
  play_scene "$device" "$out/tap-$device-home" "tap scene" -bundlePath "$build/UIKitTapData" -frames 30 -input "$here/Tap.input"
  clicks=$(printf '%s\n' "$log" | grep -cE '(^|\] )clicked ' || true)
  if [ "$run_status" -ne 0 ] || [ "$clicks" -ne 1 ]; then
    printf '%s\n' "$log" | tail -20
    echo "$device: the tap scene ended with status $run_status and $clicks \"clicked\" lines (1 expected)"
    status=1
  else
    echo "$device: one click on the tap scene's sprite"
  fi
done
# The button scene: a touch held on the button from frame 10 to 40 gives the pressed look in frame 30
# (its golden picture) and one "clicked" line; a touch that leaves the button before it ends gives
# no "clicked" and the button white again by frame 60.
white_centre() {
  python3 - "$1" "$here/../VoxelPreview" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from compare_preview import read_png
_, _, rows = read_png(sys.argv[1])
pixel = rows[60][80]
if any(abs(255 - v) > 2 for v in pixel):
    print("the button's centre is %s, not white" % (pixel,))
    sys.exit(1)
PY
}
for device in es3 es2; do
  for run in held away; do
    picture="$out/buttons-$run-$device.png"
    if [ "$run" = held ]; then
      args=(-frames 60 -dump-frame 30 "$picture" -input "$here/Buttons.input")
      expected=1
    else
      args=(-frames 61 -dump-frame 60 "$picture" -input "$here/ButtonsAway.input")
      expected=0
    fi
    play_scene "$device" "$out/buttons-$run-$device-home" "button scene" -bundlePath "$build/UIKitButtonsData" "${args[@]}"
    clicks=$(printf '%s\n' "$log" | grep -cE '(^|\] )clicked ' || true)
    if [ "$run_status" -ne 0 ] || [ "$clicks" -ne "$expected" ]; then
      printf '%s\n' "$log" | tail -20
      echo "$device: the button scene ($run) ended with status $run_status and $clicks \"clicked\" lines ($expected expected)"
      status=1
    elif [ "$run" = held ]; then
      against_golden "$device" "$picture" "$here/buttons-$device.png"
    elif white_centre "$picture"; then
      echo "$device: no click from a touch that left the button, and the button white again"
    else
      status=1
    fi
  done
done
# The control scene: a touch on the slider's track at 75 % of its width and its release; frame 30
# against its golden picture.
for device in es3 es2; do
  picture="$out/controls-$device.png"
  play_against_golden "$device" "control scene" "$picture" "$here/controls-$device.png" -bundlePath "$build/UIKitControlsData" \
    -frames 31 -dump-frame 30 "$picture" -input "$here/Controls.input"
done
# The scroll scene: a touch dragging the list 100 pixels down past its top and held (frame 30: the
# content pulled down by half the over-drag), and the same released in frame 20 (frame 80: the
# first row back at the window's top, the bar at its end); both against their golden pictures.
for device in es3 es2; do
  picture="$out/scroll-held-$device.png"
  play_against_golden "$device" "scroll scene (held)" "$picture" "$here/scroll-held-$device.png" -bundlePath "$build/UIKitScrollData" \
    -frames 31 -dump-frame 30 "$picture" -input "$here/Scroll.input"
  picture="$out/scroll-released-$device.png"
  play_against_golden "$device" "scroll scene (released)" "$picture" "$here/scroll-released-$device.png" \
    -bundlePath "$build/UIKitScrollData" -frames 81 -dump-frame 80 "$picture" -input "$here/ScrollRelease.input"
done
# The text input scene: a tap on the field, "Tarn" on the on-screen keyboard and its done button
# give exactly one "submitted Tarn" line on both devices. The field saves its value: each run
# keeps its preferences in a file of its own, so an earlier run's value is never restored.
for device in es3 es2; do
  home="$out/input-$device-home"
  play_scene "$device" "$home" "text input scene" -bundlePath "$build/UIKitInputData" -frames 30 -input "$here/Input.input" \
    -defaults "$home/UserDefaults"
  submitted=$(printf '%s\n' "$log" | grep -cE '(^|\] )submitted ' || true)
  wanted=$(printf '%s\n' "$log" | grep -cE '(^|\] )submitted Tarn( |$)' || true)
  if [ "$run_status" -ne 0 ] || [ "$submitted" -ne 1 ] || [ "$wanted" -ne 1 ]; then
    printf '%s\n' "$log" | grep -E 'submitted' || true
    printf '%s\n' "$log" | tail -20
    echo "$device: the text input scene ended with status $run_status and $submitted \"submitted\" lines (one \"submitted Tarn\" expected)"
    status=1
  else
    printf '%s\n' "$log" | grep -oE 'submitted Tarn' | sed "s/^/$device: /"
  fi
done
# The menu scene: a tap on the list opens its drop-down (frame 24 against its golden picture); a
# tap on the second item selects "Medium", closes the list and shows the selection in the label
# (frame 55 against its golden picture).
for device in es3 es2; do
  for shot in open:24 closed:55; do
    name=${shot%%:*}
    frame=${shot##*:}
    picture="$out/menu-$name-$device.png"
    play_against_golden "$device" "menu scene ($name)" "$picture" "$here/menu-$name-$device.png" \
      -bundlePath "$build/UIKitMenuData" -frames $((frame + 1)) -dump-frame "$frame" "$picture" -input "$here/Menu.input" \
      -defaults "$out/menu-$name-$device-home/UserDefaults"
  done
done
# The animated menu scene (build/UIKitAnimatedMenuData), the game's time frozen by its script: a tap
# on the button slides the menu in on the kit's real-time clock, a tap on the toggle grows its
# tick. One run writes frame 9 (the menu out), 30 (the menu in) and 60 (the tick at its end), each
# against its golden picture.
for device in es3 es2; do
  args=(-bundlePath "$build/UIKitAnimatedMenuData" -frames 61 -input "$here/AnimatedMenu.input")
  for shot in out:9 in:30 tick:60; do
    args+=(-dump-frame "${shot##*:}" "$out/animated-menu-${shot%%:*}-$device.png")
  done
  play_scene "$device" "$out/animated-menu-$device-home" "animated menu scene" "${args[@]}"
  printf '%s\n' "$log" | grep -oE 'Creating OpenGL ?ES ?[0-9.]+ graphics device' | sed "s/^/$device: /" || true
  frozen=$(printf '%s\n' "$log" | grep -cE '(^|\] )game time frozen' || true)
  moved=$(printf '%s\n' "$log" | grep -cE '(^|\] )game time moved' || true)
  if [ "$run_status" -ne 0 ] || [ "$frozen" -ne 1 ] || [ "$moved" -ne 0 ]; then
    printf '%s\n' "$log" | grep -E 'game time' || true
    printf '%s\n' "$log" | tail -20
    echo "$device: the animated menu scene ended with status $run_status, $frozen \"game time frozen\" and $moved \"game time moved\" lines (1 and 0 expected)"
    status=1
    continue
  fi
  for name in out in tick; do
    against_golden "$device" "$out/animated-menu-$name-$device.png" "$here/animated-menu-$name-$device.png"
  done
done
# The samples scene (build/UIKitSamplesData): the loopback test server serves a 32 x 32 PNG whose
# address the scene takes from VOREL_SAMPLES_TEXTURE_URL; frame 60 (one second) shows it beside the
# typed-out label. The server stops when its standard input (a pipe held open here) closes.
python3 - "$out/remote.png" <<'PNG'
import struct, sys, zlib
rows = b"".join(b"\0" + bytes(v for x in range(32) for v in (x * 8, y * 8, 255 - x * 4)) for y in range(32))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PNG
mkfifo "$out/server-in"
python3 "$here/../../../Classes/Tests/Services/test_server.py" --lifetime 300 < "$out/server-in" > "$out/server-out.txt" &
server_pid=$!
exec 9> "$out/server-in"
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$out/server-out.txt")
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "the loopback test server did not start"
  status=1
else
  export VOREL_SAMPLES_TEXTURE_URL="http://127.0.0.1:$port/file?path=$out/remote.png"
  for device in es3 es2; do
    picture="$out/samples-$device.png"
    play_against_golden "$device" "samples scene" "$picture" "$here/samples-$device.png" \
      -bundlePath "$build/UIKitSamplesData" -frames 61 -dump-frame 60 "$picture"
  done
  unset VOREL_SAMPLES_TEXTURE_URL
fi
exec 9>&-
wait "$server_pid" 2>/dev/null || true
# The drag and drop scene: at rest (frame 30, the start golden); the first item dragged onto the
# frame and released there (frame 30: in the frame, the three others closed up in the grid); and
# released over empty space (frame 30: back in its cell, equal to the start golden).
for device in es3 es2; do
  picture="$out/dragdrop-start-$device.png"
  play_against_golden "$device" "drag and drop scene (start)" "$picture" "$here/dragdrop-start-$device.png" \
    -bundlePath "$build/UIKitDragDropData" -frames 31 -dump-frame 30 "$picture"
  picture="$out/dragdrop-dropped-$device.png"
  play_against_golden "$device" "drag and drop scene (dropped)" "$picture" "$here/dragdrop-dropped-$device.png" \
    -bundlePath "$build/UIKitDragDropData" -frames 31 -dump-frame 30 "$picture" -input "$here/DragDrop.input"
  picture="$out/dragdrop-away-$device.png"
  # Always compared: the start golden is never written from this run.
  write_goldens_before="$write_goldens"
  write_goldens=no
  play_against_golden "$device" "drag and drop scene (released away)" "$picture" "$here/dragdrop-start-$device.png" \
    -bundlePath "$build/UIKitDragDropData" -frames 31 -dump-frame 30 "$picture" -input "$here/DragDropAway.input"
  write_goldens="$write_goldens_before"
done
if [ "$status" -ne 0 ]; then
  echo "A UI kit scene differs from its golden picture (see the difference pictures above)."
fi
exit "$status"

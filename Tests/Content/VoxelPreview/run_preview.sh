#!/usr/bin/env bash
# Runs the scripted preview at ES 3.0 and at ES 2.0 and compares each "preview.png" with its golden
# image; prints the pictures, the largest channel difference and the mean frame time per device.
#   run_preview.sh <build folder> [--write-goldens]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
out="$build/preview-out"
rm -rf "$out"
mkdir -p "$out"
status=0
for device in es3 es2; do
  home="$out/$device-home"
  mkdir -p "$home"
  args=(-batchmode -virtual-clock -screen 160x120@1 -bundlePath "$build/PreviewData" -frames 60)
  if [ "$device" = es2 ]; then
    args+=(-device "$here/es2.profile")
  fi
  echo "vorel-player ${args[*]} ($device)"
  run=0
  log=$(XDG_DATA_HOME="$home" "$build/bin/vorel-player" "${args[@]}" 2>&1) || run=$?
  lines=$(printf '%s\n' "$log" | grep -E 'VoxelPreview: ' | sed 's/^.*\] VoxelPreview: /VoxelPreview: /' || true)
  printf '%s\n' "$log" | grep -oE 'Creating OpenGL ?ES ?[0-9.]+ graphics device' | sed "s/^/$device: /" || true
  printf '%s\n' "$lines" | grep -v 'mean frame time' || true
  printf '%s\n' "$lines" | grep 'mean frame time' | sed "s/^VoxelPreview: /$device: /" || true
  if [ "$run" -ne 0 ]; then
    echo "$device: vorel-player ended with status $run"
    exit "$run"
  fi
  picture="$out/preview-$device.png"
  if [ ! -f "$home/vorel/preview.png" ]; then
    echo "$device: no preview.png was written"
    exit 1
  fi
  cp "$home/vorel/preview.png" "$picture"
  if [ "${2:-}" = "--write-goldens" ]; then
    cp "$picture" "$here/preview-$device.png"
    echo "$device: golden image written"
  else
    python3 "$here/compare_preview.py" "$picture" "$here/preview-$device.png" || status=1
  fi
done
python3 "$here/compare_preview.py" --pair "$out/preview-es3.png" "$out/preview-es2.png" || status=1
if [ "$status" -ne 0 ]; then
  echo "The preview differs from its golden images (see the difference images above)."
fi
exit "$status"

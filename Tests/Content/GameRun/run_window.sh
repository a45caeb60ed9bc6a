#!/usr/bin/env bash
# Plays the game in a desktop window under an Xvfb of its own and checks it (check_window.py), with
# its shots, logs and saves under <build>/out/window/.
# usage: run_window.sh [<build folder>]   (default: build beside this tree)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)

for needed in "$build/bin/vorel-player" "$build/GameRun/Config/Generators.xml" "$build/Managed/GameRunSlotCheck.exe"; do
  if [ ! -e "$needed" ]; then
    echo "run_window.sh: $needed is missing (build the vorel-player, GameRunBundle and GameRunSlotCheck targets)"
    exit 1
  fi
done
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "run_window.sh: $tool is missing (Debian's xvfb, xdotool and imagemagick: scripts/deps.sh installs them)"
    exit 1
  fi
done

# Pillow reads the shots: the system interpreter has Debian's python3-pil.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" "$here/check_window.py" "$source_dir" "$build"

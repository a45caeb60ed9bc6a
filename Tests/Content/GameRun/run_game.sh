#!/usr/bin/env bash
# Plays the game headless end to end and checks it (check_game.py): a new world and its restart at
# OpenGL ES 3.0 and 2.0 over build/GameRun, against the goldens in Goldens/, with the saves,
# preferences and sound files under <build>/out/game/.
# usage: run_game.sh [<build folder>]   (default: build beside this tree)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)

for needed in "$build/bin/vorel-player" "$build/GameRun/Config/Generators.xml" "$build/Managed/GameRunSlotCheck.exe" \
              "$build/GameRunEmpty/Data/mainData"; do
  if [ ! -e "$needed" ]; then
    echo "run_game.sh: $needed is missing (build the vorel-player, GameRunBundle, GameRunSlotCheck and GameRunEmptyBundle targets)"
    exit 1
  fi
done

# Pillow reads the frame dumps: the system interpreter has Debian's python3-pil.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" "$here/check_game.py" "$source_dir" "$build"

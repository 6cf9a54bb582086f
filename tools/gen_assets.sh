#!/usr/bin/env bash
# Regenerates every generated asset under assets/: the sound effects, the
# vector sprites, then the block and level templates, level data texts, the
# runner and the animation controllers, then the scenes (which name the
# sprites and the levels, so those go first). Every step writes the same
# bytes on every run; run it after changing any of the generators and commit
# the result together with the change.
set -euo pipefail
cd "$(dirname "$0")/.."

python3 tools/gen_sounds.py
python3 tools/gen_art.py
python3 tools/gen_levels.py
python3 tools/gen_characters.py
python3 tools/gen_snail.py
python3 tools/gen_scenes.py

#!/usr/bin/env bash
# Regenerates every generated asset under assets/: the sound effects, the
# vector sprites, then the block and level templates, level data texts, the
# runner and the animation controllers, then the scenes (which name the
# sprites and the levels, so those go first). Every step writes the same
# bytes on every run; run it after changing any of the generators and commit
# the result together with the change.
set -euo pipefail
cd "$(dirname "$0")/.."

# The art draws the web page's icons with matplotlib (tools/setup.sh installs
# Debian's): a python3 found first on PATH without it gives way to Debian's.
py=python3
if ! python3 -c 'import matplotlib' >/dev/null 2>&1 && [ -x /usr/bin/python3 ]; then py=/usr/bin/python3; fi

"$py" tools/gen_sounds.py
"$py" tools/gen_art.py
"$py" tools/gen_levels.py
"$py" tools/gen_characters.py
"$py" tools/gen_snail.py
"$py" tools/gen_scenes.py

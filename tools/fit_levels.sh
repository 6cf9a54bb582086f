#!/usr/bin/env bash
# Brings the levels onto their curve from what the level validator measures
# (README, Levels): the play times of the levels as they stand, then three
# builds of them with every lane bare, with diamonds on its centre and with
# them set off it, whose tap windows give what each choice costs in each
# lane; tools/gen_levels.py chooses the lanes from those into
# tools/level_curve.json, and the levels are built again and validated.
# Needs the optimised build (cmake --build --preset default --target tapway).
# Writes its reports under build/fit/; the last is build/levels.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

py=python3
if ! python3 -c 'import matplotlib' >/dev/null 2>&1 && [ -x /usr/bin/python3 ]; then py=/usr/bin/python3; fi
tapway=build/default/tapway
out=build/fit
mkdir -p "$out"

"$py" tools/gen_levels.py >/dev/null
"$tapway" --validate-levels >"$out/levels.txt" || true
"$py" tools/gen_levels.py --calibrate "$out/levels.txt"

for lanes in none d D; do
  rm -rf "$out/assets-$lanes"
  cp -r assets "$out/assets-$lanes"
  "$py" tools/gen_levels.py --lanes "$lanes" --out "$out/assets-$lanes" >/dev/null
  # A build with every lane set off may break the validator's rules (a
  # diamond window under 5 frames): its report still gives every tap.
  "$tapway" --assets "$out/assets-$lanes" --validate-levels --verbose >"$out/levels-$lanes.txt" 2>/dev/null || true
done
"$py" tools/gen_levels.py --fit-lanes "$out/levels-none.txt" "$out/levels-d.txt" "$out/levels-D.txt"

tools/gen_assets.sh >/dev/null
"$tapway" --validate-levels >build/levels.txt
tail -n 1 build/levels.txt

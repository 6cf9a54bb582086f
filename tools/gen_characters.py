#!/usr/bin/env python3
"""Builds the twenty runner templates, one per character:

  assets/Prefabs/Character/0.json ... 19.json

Every character runs, turns, jumps and collides exactly as character 0
does, so a level plays the same whoever runs it; only the body's sprite
("Runner<n>", drawn by tools/gen_art.py) differs. Each template's root is
named by its number ("0" to "19"): the random draw among the picked
characters reads the number back from the name. Each carries `Character`,
which swaps in characters 1 to 8 on the "UnLock" tile past their threshold
level's finish.

The animation controller they share ("Animations/Runner") comes from
tools/gen_levels.py, which also owns the numbers the runner is built
around. tools/gen_assets.sh runs the generators in order. Output is
byte-identical on every run.

Usage:
    tools/gen_characters.py              # writes into <repo>/assets
    tools/gen_characters.py --out DIR    # writes into DIR
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_art import write_json  # noqa: E402  (shared JSON writer)
from gen_levels import (JUMP_CAST, LOOK_AHEAD, ORDER, REST_SHADOW, RUN_SPEED, RUNNER_BOX,  # noqa: E402
                        box_collider, sprite_renderer)

CHARACTER_COUNT = 20


def runner_template(n):
    return {
        "name": str(n),
        "tag": "Player",
        "layer": "Player",
        "components": [
            {"type": "Rigidbody2D"},
            box_collider([RUNNER_BOX, RUNNER_BOX]),
            {"type": "AudioSource"},
            {"type": "Animator", "controller": "Animations/Runner", "speed": 1},
            {
                "type": "PlayerController",
                "SpeedUp": RUN_SPEED,
                "DeadSound": ["Sounds/dead0", "Sounds/dead1", "Sounds/dead2"],
                "FinishWin": "Sounds/finishWin",
                "jump": ["Sounds/jump0", "Sounds/jump1", "Sounds/jump2", "Sounds/jump3"],
                "startTransform": "CastStart",
                "startTransform1": "JumpCastEnd",
                "endCast": "CastEnd",
                "GreenArrow": "Sprites/GreenArrow",
                "LayerMask": ["Number", "Jump", "Ground"],
                "_rb": ".",
                "animStateStr": "Turn",
                "_animState2": "TurnFast",
            },
            {"type": "Character"},
        ],
        "children": [
            {"name": "Shadow", "position": REST_SHADOW,
             "components": [sprite_renderer("RunnerShadow", ORDER["shadow"])]},
            {"name": "Body", "components": [sprite_renderer("Runner%d" % n, ORDER["runner"])]},
            # Cast points on the runner's own +y, which turns with its heading.
            {"name": "CastStart", "position": [0, 0]},
            {"name": "JumpCastEnd", "position": [0, JUMP_CAST]},
            {"name": "CastEnd", "position": [0, LOOK_AHEAD]},
        ],
    }


def build(out):
    for n in range(CHARACTER_COUNT):
        write_json(os.path.join(out, "Prefabs", "Character", "%d.json" % n), runner_template(n))
    print("gen_characters: %d runner templates in %s" % (CHARACTER_COUNT, os.path.join(out, "Prefabs", "Character")))


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Build Tapway's character templates.")
    parser.add_argument("--out", default=os.path.join(repo, "assets"),
                        help="assets folder to write into (default: assets in the repo)")
    build(parser.parse_args(argv).out)


if __name__ == "__main__":
    main(sys.argv[1:])

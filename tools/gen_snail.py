#!/usr/bin/env python3
"""Builds the snail, the runner a player continues with after a death:

  assets/Prefabs/Character/OcSen.json   the snail's template
  assets/Animations/Snail.json          its animation controller

The snail is a runner like the others (the same PlayerController values,
the same cast points and collider, so the levels' tap windows hold for it
too) with a look of its own: a shell on a long foot, crawling with a slow
stretch, and a snail sound now and then from its animation. Its sprite is
drawn by tools/gen_art.py. Output is byte-identical on every run.

Usage:
    tools/gen_snail.py              # writes into <repo>/assets
    tools/gen_snail.py --out DIR    # writes into DIR
"""

import argparse
import copy
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_art import write_json  # noqa: E402  (shared JSON writer)
from gen_characters import runner_template  # noqa: E402
from gen_levels import runner_controller, track  # noqa: E402

# A crawl is a stretch forward and a pull back; this many of them make one
# loop of the run states, which says its sound once a loop (every 3.6 s at
# the normal pace, 2.4 s at the fast one).
CRAWLS_PER_LOOP = 4
CRAWL_SECONDS = 0.9
FAST_CRAWL_SECONDS = 0.6


def crawl(cycle, cycles):
    """A loop of `cycles` crawls of `cycle` seconds: the body stretches along
    its heading and narrows, then pulls back, and the snail sound starts the
    loop."""
    scale, shift = [], []
    for i in range(cycles):
        t = i * cycle
        scale += [[t, [1, 1, 1]], [t + cycle * 0.45, [0.94, 1.12, 1]], [t + cycle * 0.8, [1.02, 0.97, 1]]]
        shift += [[t, [0, 0, 0]], [t + cycle * 0.45, [0, 0.03, 0]], [t + cycle * 0.8, [0, 0, 0]]]
    length = cycle * cycles
    scale.append([length, [1, 1, 1]])
    shift.append([length, [0, 0, 0]])
    return {"length": length,
            "tracks": [track("Body", "localScale", scale), track("Body", "localPosition", shift)],
            "events": [{"time": 0.1, "function": "PlaySnail"}]}


def snail_controller():
    """The runner's controller (its jump states, which the runner's rules
    read by tag, and its turns) with the two run states crawling."""
    c = runner_controller()
    for state in c["states"]:
        if state["name"] == "Run":
            state["clip"] = crawl(CRAWL_SECONDS, CRAWLS_PER_LOOP)
        elif state["name"] == "RunFast":
            state["clip"] = crawl(FAST_CRAWL_SECONDS, CRAWLS_PER_LOOP)
    return c


def snail_template():
    t = copy.deepcopy(runner_template(0))
    t["name"] = "OcSen"
    # The snail hands over at the finish; it never swaps itself for a
    # character on the way.
    t["components"] = [c for c in t["components"] if c["type"] != "Character"]
    for comp in t["components"]:
        if comp["type"] == "Animator":
            comp["controller"] = "Animations/Snail"
    t["components"].append({"type": "CharacterSnail"})
    for child in t["children"]:
        if child["name"] == "Body":
            child["components"][0]["sprite"] = "Sprites/Snail"
        elif child["name"] == "Shadow":
            child["components"][0]["sprite"] = "Sprites/SnailShadow"
    return t


def build(out):
    files = {
        "Prefabs/Character/OcSen.json": snail_template(),
        "Animations/Snail.json": snail_controller(),
    }
    for rel in sorted(files):
        write_json(os.path.join(out, rel), files[rel])
    print("gen_snail: %d files in %s" % (len(files), out))


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Build Tapway's snail.")
    parser.add_argument("--out", default=os.path.join(repo, "assets"),
                        help="assets folder to write into (default: assets in the repo)")
    build(parser.parse_args(argv).out)


if __name__ == "__main__":
    main(sys.argv[1:])

#!/usr/bin/env python3
"""Builds Tapway's scenes:

  assets/Scenes/Game.json   the game scene: menus, level map, play, panels

The play content (levels, runner, animations) comes from tools/gen_levels.py
and the sprites from tools/gen_art.py; tools/gen_assets.sh runs them in
order. Output is byte-identical on every run.

Usage:
    tools/gen_scenes.py              # writes into <repo>/assets
    tools/gen_scenes.py --out DIR    # writes into DIR
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_art import write_json  # noqa: E402  (shared JSON writer)
from gen_levels import LEVELS, ORDER, decor_layout, lay_out, sprite_renderer  # noqa: E402

# ---------------------------------------------------------------------------
# The Game scene.
# ---------------------------------------------------------------------------

# Scheme entries 0 to 9: the background of the play field and of the HUD
# bar. Entries follow the markers that pick them (0 Green, 1 Orange,
# 2 CamSam, 3 PinkBlur, 4 Violet, 5 BlueBlur, 6 Blue), 7 is never shown,
# 8 is the snail's, 9 the level map's. Deep enough for white HUD text.
SCHEME = ["#3fa877", "#e88a32", "#c9583a", "#d2739c", "#8a5fd0",
          "#5592cf", "#2f68b8", "#c94f6d", "#7f9447", "#34506b"]

# FollowCamera eases a quarter of the way to (target pos + offset) each 0.02 s
# step, with the target pos advancing smoothing x 0.02 of the way to the
# runner: a runner moving at v sits 4 v / smoothing ahead of the camera, and
# the offset holds the camera offset / (smoothing x 0.02) beyond that. 12 and
# 0.3 put a runner heading up at 2.2 half a unit below the centre, a runner
# heading sideways 0.7 off centre (the portrait view is only 4.7 units
# wide), and stay well inside the view when the rig turns it. The offset's z
# is 0: a z offset would walk the camera along z every step.
FOLLOW_SMOOTHING = 12
FOLLOW_OFFSET = [0, 0.3, 0]
CAMERA_SIZE = 4.2
GAME_OVER_ZOOM = 3.2


def rect_transform(anchor_min, anchor_max, pivot, pos, size):
    return {"type": "RectTransform", "anchorMin": anchor_min, "anchorMax": anchor_max, "pivot": pivot,
            "anchoredPosition": pos, "sizeDelta": size}


def label(name, text, size, pos, dims, align, anchor=(0.5, 1), pivot=(0.5, 1), alpha=1.0):
    color = [1, 1, 1, alpha]
    return {"name": name, "components": [
        rect_transform(list(anchor), list(anchor), list(pivot), pos, dims),
        {"type": "Text", "text": text, "fontSize": size, "bold": True, "color": color, "alignment": align,
         "raycastTarget": False}]}


def counter(name, text, y, height, font, alpha):
    """A gem icon with a number after it, right-aligned in the HUD bar."""
    return {"name": name, "components": [rect_transform([1, 1], [1, 1], [1, 1], [-26, y], [200, height])],
            "children": [
                {"name": "Icon", "components": [
                    rect_transform([0, 0.5], [0, 0.5], [0, 0.5], [0, 0], [height, height]),
                    {"type": "Image", "sprite": "Sprites/Diamond", "preserveAspect": True, "raycastTarget": False,
                     "color": [1, 1, 1, alpha]}]},
                {"name": "Count", "components": [
                    rect_transform([0, 0], [1, 1], [0.5, 0.5], [(height + 10) / 2, 0], [-(height + 10), 0]),
                    {"type": "Text", "text": text, "fontSize": font, "bold": True, "color": [1, 1, 1, alpha],
                     "alignment": "MiddleLeft", "raycastTarget": False}]},
            ]}


def sound_button(name, icon, active):
    return {"name": name, "active": active, "components": [
        rect_transform([0, 1], [0, 1], [0, 1], [24, -36], [78, 78]),
        {"type": "Image", "sprite": "Sprites/" + icon, "preserveAspect": True},
        {"type": "Button", "onClick": [{"target": "/SoundManager", "component": "SoundManager",
                                         "operation": "OnOfFBX"}]}]}


def game_scene(level1_diamonds):
    layout = decor_layout()
    decor = []
    for i, (x, y, s, angle, alpha) in enumerate(layout):
        decor.append({"name": "Decor%d" % i, "layer": "Decor", "position": [x, y, 0], "rotation": angle,
                      "scale": [s, s, 1],
                      "components": [sprite_renderer("daGiac%d" % (i % 7), ORDER["decor"], [1, 1, 1, alpha])]})
    camera = {
        "name": "Main Camera",
        "position": [0, 0, -10],
        "components": [
            {"type": "Camera", "orthographic": True, "orthographicSize": CAMERA_SIZE,
             "backgroundColor": SCHEME[0], "isMain": True},
            {"type": "Animator", "controller": "Animations/CameraRig", "speed": 1},
            {"type": "FollowCamera", "offset": FOLLOW_OFFSET, "smoothing": FOLLOW_SMOOTHING},
            {"type": "ChangeColorCamera",
             "color": SCHEME,
             "daGiac": ["Sprites/daGiac%d" % i for i in range(7)],
             "BG": ["BackgroundNormal", "BackgroundSnail"],
             "panelColorOver": "/Canvas/TopBar",
             "scaleObj": "BackgroundNormal",
             "scaleSnail": "BackgroundSnail",
             "Zoom2": GAME_OVER_ZOOM,
             "duration": 1},
            {"type": "RotationCamera", "mainCamera": ".", "_animCam": "."},
        ],
        "children": [
            # The normal background is the floating polygons the colour
            # scheme reshapes; the snail one keeps its own drawing (it is
            # hidden when the scheme collects the sprites to reshape).
            {"name": "BackgroundNormal", "layer": "Decor",
             "components": [{"type": "Animator", "controller": "Animations/Decor", "speed": 1}],
             "children": decor},
            {"name": "BackgroundSnail", "layer": "Decor", "active": False,
             "components": [sprite_renderer("BackgroundSnail", ORDER["background"])]},
        ],
    }
    canvas = {
        "name": "Canvas",
        "components": [{"type": "Canvas", "sortingOrder": 0}],
        "children": [
            # The HUD bar takes the scheme colour, so it reads as the
            # background with the path sliding under it.
            {"name": "TopBar", "components": [
                rect_transform([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 156]),
                {"type": "Image", "color": SCHEME[0], "raycastTarget": False}],
             "children": [{"name": "Shade", "components": [
                 rect_transform([0, 0], [1, 0], [0.5, 1], [0, 0], [0, 6]),
                 {"type": "Image", "color": "#00000020", "raycastTarget": False}]}]},
            label("Score", "0", 76, [0, -30], [340, 96], "Center"),
            counter("LevelDiamonds", "%d/%d" % (0, level1_diamonds), -30, 52, 38, 1.0),
            counter("TotalDiamonds", "0", -92, 34, 26, 0.85),
            sound_button("SoundOff", "SoundOn", True),
            sound_button("SoundOn", "SoundOff", False),
        ],
    }
    sound = {
        "name": "SoundManager",
        "components": [
            {"type": "AudioSource"},
            {"type": "SoundManager",
             "touchClick": "Sounds/touchClick",
             "jumpBirdRed1": "Sounds/jumpBirdRed1",
             "jumpBirdRed2": "Sounds/jumpBirdRed2",
             "jumpBirdRed3": "Sounds/jumpBirdRed3",
             "_diamonSound": "Sounds/diamond",
             "_buttonClick": "Sounds/buttonClick",
             "_birdRedDead": "Sounds/birdRedDead",
             "GameOverShowClip": "Sounds/gameOverShow",
             "_levelUp": "Sounds/levelUp",
             "_zoomMAp": "Sounds/zoomMap",
             "helpDialog": "Sounds/helpDialog",
             "Snail": ["Sounds/snail%d" % i for i in range(5)],
             "soundOff": "/Canvas/SoundOff",
             "soundOn": "/Canvas/SoundOn"},
        ],
    }
    return {"name": "Game", "objects": [
        camera,
        canvas,
        {"name": "ScoreManager", "components": [
            {"type": "ScoreManager", "_scoreText": "/Canvas/Score",
             "diamondText": "/Canvas/LevelDiamonds/Count", "totalDiamondText": "/Canvas/TotalDiamonds/Count"}]},
        sound,
        {"name": "LevelLoader", "components": [{"type": "LevelLoader"}]},
        # Development aid until the level map and attempt lifecycle exist.
        {"name": "Bootstrap", "components": [{"type": "DevLevelBootstrap"}]},
    ]}


def build(out):
    level1 = lay_out(*LEVELS[0])
    files = {"Scenes/Game.json": game_scene(len(level1.diamonds))}
    for rel in sorted(files):
        write_json(os.path.join(out, rel), files[rel])
    print("gen_scenes: %d files in %s" % (len(files), out))


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Build Tapway's scenes.")
    parser.add_argument("--out", default=os.path.join(repo, "assets"),
                        help="assets folder to write into (default: assets in the repo)")
    build(parser.parse_args(argv).out)


if __name__ == "__main__":
    main(sys.argv[1:])

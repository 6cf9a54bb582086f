#!/usr/bin/env python3
"""Builds Tapway's scenes:

  assets/Scenes/Menu.json       the title screen, where the program opens
  assets/Scenes/Game.json       the game: menus, level map, play, panels
  assets/Scenes/LevelGame.json  opens the game (key A loads it by this name)
  assets/Prefabs/Flag.json      the progress flag
  assets/Prefabs/XDead.json     the death marker
  assets/Prefabs/WatchMark.json the level map's play mark of a kept best run
  assets/Animations/Menu.json, GameOver.json, Help.json   the screens' animations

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
import json  # noqa: E402
from gen_art import COLOUR_BLIND_SCHEME, colour_blind_blocks, dumps  # noqa: E402  (shared JSON writer)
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


# ---------------------------------------------------------------------------
# UI building blocks.
# ---------------------------------------------------------------------------

# The logical screen is 720 x 1280 (layout space: origin bottom-left, y up).
SCREEN_W, SCREEN_H = 720, 1280
LEVEL_COUNT = 145          # map entries: the level templates Level1..Level145
PER_PAGE = 12              # 3 columns x 4 rows
PAGE_COUNT = 12            # the last page holds 133..145 (13 entries)
# Touch targets stay at least 9 % of the screen width (65 px); text at
# least 26 px, readable on a phone held at arm's length.
MIN_TOUCH = 66

WHITE = [1, 1, 1, 1]
INK = "#24323f"            # dark text on light cards
CARD = "#f7f4ee"
DIM = "#0b1620b8"          # behind panels
ACCENT = "#ff8a3d"         # the main action
ACCENT2 = "#3fa877"        # secondary actions
ACCENT3 = "#5592cf"
LOCKED = "#2a3b4c"         # opaque: a see-through tile shows its shapes' overlaps

CLICK = {"target": "/SoundManager", "component": "SoundManager", "operation": "ButtonClick"}


def rt(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), anchor_max=None):
    return rect_transform(list(anchor), list(anchor_max or anchor), list(pivot), list(pos), list(size))


def fill():
    """A rect covering its parent."""
    return rect_transform([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])


def image(sprite=None, color=None, raycast=True, aspect=True):
    c = {"type": "Image", "raycastTarget": raycast}
    if sprite:
        c["sprite"] = "Sprites/" + sprite
        c["preserveAspect"] = aspect
    if color is not None:
        c["color"] = color
    return c


def text(t, size, color=WHITE, align="Center", bold=True):
    return {"type": "Text", "text": t, "fontSize": size, "bold": bold, "color": color, "alignment": align,
            "raycastTarget": False}


def node(name, components, children=None, active=True, **extra):
    n = {"name": name, "components": components}
    if children:
        n["children"] = children
    if not active:
        n["active"] = False
    n.update(extra)
    return n


def call(target, component, operation, argument=None):
    b = {"target": target, "component": component, "operation": operation}
    if argument is not None:
        b["argument"] = argument
    return b


def button(name, rect, bindings, bg="UiButton", color=ACCENT, icon=None, caption=None, font=34,
           active=True, interactable=True, icon_size=None, caption_color=WHITE):
    """A tinted background with an optional icon and caption; every press
    clicks first, then does its work."""
    children = []
    w, h = rect["sizeDelta"]
    if icon:
        isz = icon_size or min(w, h) * 0.56
        ix = -w / 2 + h / 2 if caption else 0
        children.append(node("Icon", [rt(pos=(ix, 0), size=(isz, isz)), image(icon, raycast=False)]))
    if caption:
        pad = h * 0.8 if icon else 0
        children.append(node("Caption", [rect_transform([0, 0], [1, 1], [0.5, 0.5], [pad / 2, 0], [-pad - 16, 0]),
                                         text(caption, font, caption_color)]))
    comps = [rect, image(bg, color, aspect=False),
             {"type": "Button", "interactable": interactable, "onClick": [CLICK] + bindings}]
    return node(name, comps, children, active=active)


def panel_card(name, size, children, pos=(0, 0), color=CARD):
    return node(name, [rt(pos=pos, size=size), image("UiPanel", color, raycast=True, aspect=False)], children)


def dim(name="Dim"):
    # A raycast target over the whole screen: presses on it reach neither
    # the screens below nor the game.
    return node(name, [fill(), image(color=DIM)])


# ---------------------------------------------------------------------------
# UI animations.
# ---------------------------------------------------------------------------

def scale_track(target, keys):
    return {"target": target, "property": "localScale", "keys": [[t, [v, v, 1]] for t, v in keys]}


POP = [(0, 0.86), (0.12, 1.04), (0.22, 1)]


def menu_controller():
    """The menu screens pop in as they are entered; "Level" and "Options"
    pick the screen, "Back" has been raised once the main menu was seen."""
    def state(name, target, extra=()):
        return {"name": name, "clip": {"length": 0.22, "tracks": [scale_track(target, POP)] + list(extra)}}
    # Options hides the level pages with the level menu; coming back to the
    # level menu brings them back.
    pages_back = {"target": "MenuLevel/levelPanel", "property": "active", "keys": [[0, 1]]}
    return {
        "parameters": [{"name": "Back", "type": "bool"}, {"name": "Level", "type": "bool", "default": True},
                       {"name": "Options", "type": "bool"}],
        "defaultState": "LevelMenu",
        "states": [state("LevelMenu", "MenuLevel", [pages_back]), state("MainMenu", "MenuMain"),
                   state("Options", "OpitionsMenu")],
        "transitions": [
            {"from": "MainMenu", "to": "Options", "conditions": [{"parameter": "Options", "equals": True}]},
            {"from": "Options", "to": "MainMenu", "conditions": [{"parameter": "Options", "equals": False}]},
            {"from": "MainMenu", "to": "LevelMenu", "conditions": [{"parameter": "Level", "equals": True}]},
            {"from": "LevelMenu", "to": "MainMenu", "conditions": [{"parameter": "Level", "equals": False}]},
        ],
    }


def game_over_controller():
    """The panel pops in when shown, goes at once on "GameOver" (play again
    or a snail continue: play is already under way), and makes room for the
    whole map while "ZoomMapBool" holds. It does not shrink away: a label
    is wrapped at its rect's width, so labels in a shrinking card break into
    more lines and run over each other."""
    def active(targets, at, on):
        return [{"target": t, "property": "active", "keys": [[at, on]]} for t in targets]

    def st(name, keys, length=0.25, shown=None, extra=()):
        tracks = [scale_track("Card", keys)] if keys else []
        if shown is not None:  # the card and the dim go while the map shows
            at = length if shown == 0 else 0  # gone once shrunk; back before it pops
            tracks += active(("Card", "Dim"), at, shown)
        return {"name": name, "clip": {"length": length, "tracks": tracks + list(extra)}}
    # Every panel opens with its card and dim (the zoom button is the
    # code's: it hides and shows it as views change).
    whole = ("Card", "Dim")
    snail_states, snail_transitions = snail_panel_animation()
    return {
        "parameters": [{"name": "GameOver", "type": "trigger"}, {"name": "ZoomMapBool", "type": "bool"},
                       {"name": "Character", "type": "bool"}, {"name": "Snail", "type": "bool"},
                       {"name": "SnailEarned", "type": "bool"}, {"name": "SetSnail", "type": "bool"}],
        "defaultState": "Show",
        "states": [st("Show", POP, extra=active(whole, 0, 1)), st("Leave", None, extra=active(whole, 0, 0)),
                   st("ZoomMap", [(0, 1), (0.2, 0)], shown=0), st("Back", POP, length=0.22, shown=1)] + snail_states,
        "transitions": [
            {"from": "Any", "to": "Leave", "conditions": [{"parameter": "GameOver"}]},
            {"from": "Show", "to": "ZoomMap", "conditions": [{"parameter": "ZoomMapBool", "equals": True}]},
            {"from": "Back", "to": "ZoomMap", "conditions": [{"parameter": "ZoomMapBool", "equals": True}]},
            {"from": "ZoomMap", "to": "Back", "conditions": [{"parameter": "ZoomMapBool", "equals": False}]},
        ] + snail_transitions,
    }


# ---------------------------------------------------------------------------
# The snail continue on the game-over panel.
# ---------------------------------------------------------------------------

SNAIL_OFFER = "Card/States/SnailOffer/Panel"   # below the panel's animator
SNAIL_REWARD = "Card/States/Reward/Panel"
SNAIL_BACK = "Card/Buttons/Slot7/Back"
SNAIL_CONTROL = "Card/Buttons/Slot3"
SHOP = "/GameOverCanvas/Shop"


def snail_views():
    """The snail control under the card (its two looks: no snail yet, or
    snails held with their count), the offer (a video or 200 diamonds for 2
    snails) with its way back in slot 7, the reward view, and the shop that
    drives them. The offer's and the reward's contents, and the way back,
    are shown by the panel's animation; the views themselves by the code."""
    def control(name, caption, badge):
        b = button(name, rt(pos=(0, -340), size=(480, 110)), [call("/UIManager", "UIManager", "GetSnail")],
                   color=ACCENT2, icon="IconSnail", caption=caption, font=32)
        b["children"].append(node("Badge", [rt(pos=(196, 0), size=(68, 68)), image("UiCircle", WHITE, raycast=False)],
                                  [node("Count", [fill(), text(badge, 30, INK)])]))
        return b

    def offer(name, pos, operation, icon, caption, color):
        return button(name, rt(pos=pos, size=(520, 110)), [call(SHOP, "Shop", operation)], color=color,
                      icon=icon, caption=caption, font=30)

    offer_panel = node("Panel", [fill()], [
        node("Title", [rt(anchor=(0.5, 1), pos=(0, -60), size=(500, 60)), text("Snails", 44, INK)]),
        offer("Video", (0, 0), "FreeVideoPorn", "IconVideo", "Watch a video\n+2 snails", ACCENT),
        offer("Diamonds", (0, -130), "MinusDiamond", "UiDiamondBig", "200 diamonds\n+2 snails", ACCENT3),
    ], active=False)
    # Over the whole card while it shows: nothing under it takes a press.
    reward_panel = node("Panel", [fill(), image("UiPanel", CARD, aspect=False)], [
        node("Title", [rt(anchor=(0.5, 1), pos=(0, -60), size=(500, 60)), text("Snails earned", 44, INK)]),
        node("Snail", [rt(pos=(0, 40), size=(240, 240)), image("UiSnailBig", raycast=False)]),
        node("Count", [rt(pos=(0, -150), size=(400, 80)), text("+2 snails", 56, INK)]),
    ], active=False)
    slot3 = BUTTONS + "/Slot3/"
    offer_path = "/GameOverCanvas/GameOverPanel/" + SNAIL_OFFER + "/"
    return {
        "control": [control("SnailGet", "Get snails", "+"), control("SnailUse", "Continue", "0")],
        "back": button("Back", rt(pos=(0, -202), size=(280, 96)),
                       [call("/UIManager", "UIManager", "BackToGameOverFromSnail")], color=ACCENT3, icon="IconBack",
                       caption="Back", font=34, active=False),
        "offer": node("SnailOffer", [fill()], [offer_panel], active=False),
        "reward": node("Reward", [fill()], [reward_panel], active=False),
        "shop": node("Shop", [{"type": "Shop", "snailText": slot3 + "SnailUse/Badge/Count",
                               "buttonSnail": [slot3 + "SnailGet", slot3 + "SnailUse"],
                               "diamondButton": offer_path + "Diamonds",
                               "diamondCaption": offer_path + "Diamonds/Caption"}]),
    }


def snail_panel_animation():
    """The panel's states for the snail: the offer opens on "Snail" and
    closes when it drops; "SnailEarned" shows the reward over the card, and
    the return from it (with "SetSnail" raised) gives the snail control a
    nudge."""
    def active(target, at, on):
        return {"target": target, "property": "active", "keys": [[at, on]]}

    def state(name, length, tracks):
        return {"name": name, "clip": {"length": length, "tracks": tracks}}

    states = [
        state("SnailOffer", 0.22, [active(SNAIL_OFFER, 0, 1), scale_track(SNAIL_OFFER, POP), active(SNAIL_BACK, 0, 1)]),
        state("SnailClose", 0.2, [scale_track(SNAIL_OFFER, [(0, 1), (0.2, 0)]), active(SNAIL_OFFER, 0.2, 0),
                                  active(SNAIL_BACK, 0, 0)]),
        state("SnailEarned", 0.22, [active(SNAIL_REWARD, 0, 1), scale_track(SNAIL_REWARD, POP),
                                    active(SNAIL_OFFER, 0, 0), active(SNAIL_BACK, 0, 0)]),
        state("SnailSet", 0.4, [scale_track(SNAIL_REWARD, [(0, 1), (0.15, 0)]), active(SNAIL_REWARD, 0.15, 0),
                                scale_track(SNAIL_CONTROL, [(0, 1), (0.15, 1.15), (0.3, 0.95), (0.4, 1)])]),
    ]
    snail, earned = {"parameter": "Snail", "equals": True}, {"parameter": "SnailEarned", "equals": True}
    transitions = [{"from": "Any", "to": "SnailEarned", "conditions": [earned]}]
    transitions += [{"from": f, "to": "SnailOffer", "conditions": [snail]}
                    for f in ("Show", "Back", "SnailClose", "SnailSet")]
    transitions += [
        {"from": "SnailOffer", "to": "SnailClose", "conditions": [{"parameter": "Snail", "equals": False}]},
        {"from": "SnailEarned", "to": "SnailSet", "conditions": [{"parameter": "SnailEarned", "equals": False},
                                                                 {"parameter": "SetSnail", "equals": True}]},
    ]
    transitions += [{"from": f, "to": "ZoomMap", "conditions": [{"parameter": "ZoomMapBool", "equals": True}]}
                    for f in ("SnailClose", "SnailSet")]
    return states, transitions


def help_controller():
    """The hand taps the screen once a second, a ripple spreading under it.
    It runs on real time: the game stands still while the panel shows."""
    return {
        "parameters": [],
        "states": [{"name": "Tap", "loop": True, "clip": {"length": 1.2, "tracks": [
            scale_track("Card/Hand", [(0, 1), (0.25, 0.84), (0.4, 1), (1.2, 1)]),
            scale_track("Card/Hand/Ripple", [(0, 0.2), (0.25, 0.3), (0.9, 1.3), (1.2, 1.3)]),
            {"target": "Card/Hand/Ripple", "property": "active", "keys": [[0, 0], [0.25, 1], [0.9, 0]]},
        ]}}],
    }


# ---------------------------------------------------------------------------
# The level map.
# ---------------------------------------------------------------------------

PAGE_W, PAGE_H = 720, 820
TILE = 168


def entry_path(n):
    page = min((n - 1) // PER_PAGE, PAGE_COUNT - 1)
    return "/MapCanvas/MenuLevel/levelPanel/Content/Page%d/Entries/Entry%d" % (page, n)


# The marker of the highest level reached stands on its entry's top edge,
# half of it above: the rows leave room for that half.
MARKER = 56


def entry_place(slot, count):
    """Centre and tile size of entry `slot` of a page of `count` entries.
    Twelve sit 3 across and 4 down. The last page's thirteen sit 4 across
    in three rows with the last level centred below them: a fifth row of
    three would push the tiles under the play button."""
    if count <= PER_PAGE:
        col, row = slot % 3, slot // 3
        return (col - 1) * 220, 300 - row * 200, TILE
    tile, pitch_x, pitch_y, top = 148, 172, 196, 280
    if slot >= 12:
        return 0, top - 3 * pitch_y, tile
    col, row = slot % 4, slot // 4
    return (col - 1.5) * pitch_x, top - row * pitch_y, tile


def level_entry(n, slot, count):
    """One level on the map: its button (with the badge of a level cleared
    of every diamond), the marker of the highest level reached, the lock of
    a level not yet open (it covers the button, so a locked level cannot be
    pressed) and the note of a level still being made."""
    x, y, tile = entry_place(slot, count)
    btn = button("ButtonLevel", rt(size=(tile, tile)), [call("/LevelManager", "LevelManager", "Selectlevel", n)],
                 bg="UiLevelTile", color="#ffffff", caption=str(n), font=56 * tile // TILE, caption_color=INK)
    badge = round(tile * 0.31)
    inset = badge // 2 + 2
    btn["children"].append(node("Key", [rt(anchor=(1, 0), pos=(-inset, inset), size=(badge, badge)),
                                        image("UiBadge", raycast=False)], active=False))
    # Not named "Level<n>": that is the name of the level's own root object,
    # which the runner's rules look up by name.
    return node("Entry%d" % n, [rt(pos=(x, y), size=(tile, tile))], [
        btn,
        node("Avata", [rt(anchor=(0.5, 1), pos=(0, 0), size=(MARKER, MARKER)), image("UiMarker", raycast=False)],
             active=False),
        node("KeyLevel", [fill(), image("UiLevelTile", LOCKED, aspect=False)], [
            node("Lock", [rt(size=(72, 72)), image("UiLock", raycast=False)])]),
        node("Soon", [rt(anchor=(0.5, 0), pos=(0, 18), size=(tile, 36)), text("soon", 26, "#ffffffcc")],
             active=False),
    ])


def level_pages():
    pages = []
    for p in range(PAGE_COUNT):
        first = p * PER_PAGE + 1
        last = LEVEL_COUNT if p == PAGE_COUNT - 1 else first + PER_PAGE - 1
        entries = [level_entry(n, n - first, last - first + 1) for n in range(first, last + 1)]
        pages.append(node("Page%d" % p, [rt(size=(PAGE_W, PAGE_H))], [
            node("Entries", [fill()], entries)]))
    content = node("Content", [rt(size=(PAGE_W * PAGE_COUNT, PAGE_H))], pages)
    page_refs = ["/MapCanvas/MenuLevel/levelPanel/Content/Page%d/Entries" % p for p in range(PAGE_COUNT)]
    return node("levelPanel", [
        rt(anchor=(0.5, 0.5), pos=(0, 10), size=(PAGE_W, PAGE_H)),
        # Transparent, but a raycast target: a drag that starts between the
        # entries still turns the pages.
        image(color=[1, 1, 1, 0]),
        # The carousel before the scroll view: it hears a drag's first
        # movement before the content moves, so a flick's distance counts
        # from where the finger went down.
        {"type": "ScrollSnapRect", "prevButton": "/MapCanvas/MenuLevel/Prev", "nextButton": "/MapCanvas/MenuLevel/Next",
         "page": page_refs},
        {"type": "ScrollRect", "content": "/MapCanvas/MenuLevel/levelPanel/Content", "horizontal": True, "vertical": False},
    ], [content])


def header(title):
    return node("Header", [rt(anchor=(0, 1), anchor_max=(1, 1), pivot=(0.5, 1), size=(0, 150))], [
        node("Title", [rt(anchor=(0.5, 0.5), pos=(0, 0), size=(420, 80)), text(title, 54)]),
    ])


def watch_mark_template():
    """The play mark of a level whose best run is kept: a small play button
    that BestRunMarks puts on the entry's tile at its bottom-left corner,
    across from the badge (sized to the tile there; the icon follows), and
    binds to the entry's level. Cloned only where a run is kept, so the map
    carries no mark for the levels without one."""
    return {"name": "Watch", "components": [
        rt(anchor=(0, 0), size=(60, 60)), image("UiCircle", ACCENT3, aspect=False),
        {"type": "Button", "onClick": [CLICK, call(REPLAYS, "ReplayPlayer", "WatchBestRun", 1)]},
    ], "children": [
        node("Icon", [rect_transform([0.25, 0.25], [0.75, 0.75], [0.5, 0.5], [2, 0], [0, 0]),
                      image("IconPlay", raycast=False)])]}


def level_menu():
    return node("MenuLevel", [fill(), {"type": "BestRunMarks", "mark": "Prefabs/WatchMark"}], [
        header("Levels"),
        button("MenuButton", rt(anchor=(0, 1), pos=(70, -75), size=(96, 96)),
               [call("/MapCanvas", "MenuScripts", "BackToMenu")], bg="UiCircle", color=ACCENT3, icon="IconHome"),
        node("Diamonds", [rt(anchor=(1, 1), pos=(-120, -75), size=(190, 70))], [
            node("Icon", [rt(anchor=(0, 0.5), pos=(30, 0), size=(56, 56)), image("Diamond", raycast=False)]),
            node("Count", [rect_transform([0, 0], [1, 1], [0.5, 0.5], [36, 0], [-72, 0]), text("0", 40, align="MiddleLeft")]),
        ]),
        level_pages(),
        button("Prev", rt(anchor=(0, 0), pos=(80, 212), size=(96, 96)), [], bg="UiCircle", color=ACCENT3,
               icon="IconPrev"),
        button("Next", rt(anchor=(1, 0), pos=(-80, 212), size=(96, 96)), [], bg="UiCircle", color=ACCENT3,
               icon="IconNext"),
        # Wide enough for "Play level: 145" on one line while the menu pops in
        # (the caption wraps at its rect's width, 0.86 of it at first), and
        # low enough to clear the page buttons.
        button("PlayButton", rt(anchor=(0.5, 0), pos=(0, 100), size=(500, 120)),
               [call("/LevelManager", "LevelManager", "SelectlevelMax")], icon="IconPlay", caption="Play level: 1",
               font=38),
    ])


def main_menu():
    return node("MenuMain", [fill(), image(color="#1f3347f2")], [
        node("Logo", [rt(anchor=(0.5, 1), pos=(0, -300), size=(600, 260)), image("UiTitle", raycast=False)]),
        node("Best", [rt(anchor=(0.5, 1), pos=(0, -480), size=(600, 60))], [
            node("Caption", [rect_transform([0, 0], [0.7, 1], [0.5, 0.5], [0, 0], [0, 0]),
                             text("Highest level", 34, "#ffffffcc", align="MiddleRight")]),
            node("Value", [rect_transform([0.7, 0], [1, 1], [0.5, 0.5], [12, 0], [-24, 0]),
                           text("1", 40, align="MiddleLeft")]),
        ]),
        button("LevelsButton", rt(pos=(0, -20), size=(460, 120)), [call("/MapCanvas", "MenuScripts", "BackToLevelPanel")],
               icon="IconMap", caption="Levels", font=42),
        button("OptionsButton", rt(pos=(0, -160), size=(460, 110)), [call("/MapCanvas", "MenuScripts", "NextToOptions")],
               color=ACCENT3, icon="IconOptions", caption="Options"),
        button("StatisticsButton", rt(pos=(0, -290), size=(460, 110)),
               [call(STATISTICS, "StatisticsScreen", "Open")], color=ACCENT3, caption="Statistics"),
        # This platform's store buttons; the other platform's sit hidden in
        # the same places.
        button("RateButton", rt(pos=(-120, -430), size=(200, 100)), [call("/GameManager", "GameManager", "RateUs")],
               color=ACCENT2, icon="IconStar", caption="Rate", font=30),
        button("MoreButton", rt(pos=(120, -430), size=(200, 100)), [call("/GameManager", "GameManager", "MoreGames")],
               color=ACCENT2, icon="IconMore", caption="More", font=30),
        button("RateButtonOther", rt(pos=(-120, -430), size=(200, 100)),
               [call("/GameManager", "GameManager", "Reatappstore")], color=ACCENT2, icon="IconStar", caption="Rate",
               font=30, active=False),
        button("MoreButtonOther", rt(pos=(120, -430), size=(200, 100)),
               [call("/GameManager", "GameManager", "Reatagpstore")], color=ACCENT2, icon="IconMore", caption="More",
               font=30, active=False),
    ], active=True)


OPTIONS = "/MapCanvas/OpitionsMenu"
STATISTICS = "/MapCanvas/StatisticsMenu"


# The switches' captions ("Colour-blind colours: off") fit on one line while
# the screen pops in, when it is 0.86 of its size.
OPTION_W = 540
OPTION_ROW_H = 110


def full_screen_row(y):
    return button("FullScreenButton", rt(pos=(0, y), size=(OPTION_W, OPTION_ROW_H)),
                  [call(OPTIONS, "FullScreen", "ChangeFullScreen")], color=ACCENT3, icon="IconFullScreen",
                  caption="Full screen", font=38)


def reduce_motion_row(y):
    # The caption tells the state; OptionsScreen writes it.
    return button("ReduceMotion", rt(pos=(0, y), size=(OPTION_W, OPTION_ROW_H)),
                  [call(OPTIONS, "OptionsScreen", "ToggleReduceMotion")], color=ACCENT3,
                  caption="Reduce motion: off", font=34)


def effects_volume_row(y):
    """The effects volume: drag the handle or tap the track. The sound
    switch itself stays where it is used, at the top left of play."""
    path = OPTIONS + "/EffectsVolume/Slider"
    slider = node("Slider", [
        rt(anchor=(0.5, 0), pivot=(0.5, 0), pos=(36, 0), size=(440, MIN_TOUCH)),
        image("UiPanel", "#ffffff38", aspect=False),
        {"type": "Button", "onClick": [CLICK]},
        {"type": "Slider", "value": 1, "fill": path + "/Fill", "handle": path + "/Handle",
         # The number is replaced by the slider's value.
         "onValueChanged": [call(OPTIONS, "OptionsScreen", "SetEffectsVolume", 1)]},
    ], [
        node("Fill", [rect_transform([0, 0], [1, 1], [0, 0.5], [0, 0], [0, 0]),
                      image("UiPanel", ACCENT, raycast=False, aspect=False)]),
        node("Handle", [rect_transform([1, 0.5], [1, 0.5], [0.5, 0.5], [0, 0], [MIN_TOUCH + 8, MIN_TOUCH + 8]),
                        image("UiCircle", WHITE, aspect=False)]),
    ])
    return node("EffectsVolume", [rt(pos=(0, y), size=(560, 120))], [
        node("Icon", [rt(anchor=(0, 0), pivot=(0, 0), pos=(0, 6), size=(56, 56)), image("SoundOn", raycast=False)]),
        node("Caption", [rt(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, 0), size=(560, 44)),
                         text("Effects volume", 30)]),
        slider,
    ])


def vibration_row(y):
    # Hidden until OptionsScreen finds a device that can buzz (a phone's
    # browser); the caption tells the state, on until turned off.
    return button("Vibration", rt(pos=(0, y), size=(OPTION_W, OPTION_ROW_H)),
                  [call(OPTIONS, "OptionsScreen", "ToggleVibration")], color=ACCENT3,
                  caption="Vibration: on", font=34, active=False)


# The options screen's rows, top to bottom, each a function of its centre y.
# A new option is one more function here; the screen has room for five. The
# last, the vibration switch, is shown only where the device can buzz, so
# the others stay where they are without it.
OPTION_ROWS = [full_screen_row, reduce_motion_row, effects_volume_row,
               lambda y: colour_option_row(rt(pos=(0, y), size=(OPTION_W, OPTION_ROW_H))), vibration_row]


def ghost_row(y):
    # Shares the vibration switch's slot: the whole of it where the device
    # cannot buzz, its left half where it can (OptionsScreen places it).
    return button("Ghost", rt(pos=(0, y), size=(OPTION_W, OPTION_ROW_H)),
                  [call(OPTIONS, "OptionsScreen", "ToggleGhost")], color=ACCENT3, caption="Ghost: off", font=34)
OPTION_ROW_TOP, OPTION_ROW_STEP = 330, 150
GHOST_ROW_Y = OPTION_ROW_TOP - (len(OPTION_ROWS) - 1) * OPTION_ROW_STEP
# The Back button's centre above the bottom edge, and its height.
OPTION_BACK_Y, OPTION_BACK_H = 160, 110
# The hint sits halfway between the last row's bottom and the Back button's
# top (centre y, from the screen's centre), whether that row is shown or not.
OPTION_HINT_Y = ((OPTION_ROW_TOP - (len(OPTION_ROWS) - 1) * OPTION_ROW_STEP - OPTION_ROW_H / 2)
                 + (OPTION_BACK_Y + OPTION_BACK_H / 2 - SCREEN_H / 2)) / 2


def options_menu():
    rows = [row(OPTION_ROW_TOP - i * OPTION_ROW_STEP) for i, row in enumerate(OPTION_ROWS)]
    return node("OpitionsMenu", [fill(), image(color="#1f3347f2"), {"type": "FullScreen"},
                                 {"type": "OptionsScreen", "reduceMotionText": OPTIONS + "/ReduceMotion/Caption",
                                  "effectsVolume": OPTIONS + "/EffectsVolume/Slider",
                                  "vibrationRow": OPTIONS + "/Vibration",
                                  "vibrationText": OPTIONS + "/Vibration/Caption",
                                  "ghostRow": OPTIONS + "/Ghost", "ghostText": OPTIONS + "/Ghost/Caption"}], [
        header("Options"),
    ] + rows + [ghost_row(GHOST_ROW_Y)] + [
        node("Hint", [rt(pos=(0, OPTION_HINT_Y), size=(560, 90)),
                      text("The sound switch is at the top left while you play.", 28, "#ffffffb0")]),
        button("BackButton", rt(anchor=(0.5, 0), pos=(0, OPTION_BACK_Y), size=(360, OPTION_BACK_H)),
               [call("/MapCanvas", "MenuScripts", "BackToMenuFromOptionos")], icon="IconBack", caption="Back"),
    ])


# The plot's colours are StatisticsPlot's own; the legend's swatches repeat
# them (the palette test holds both to the same values).
PLOT_ATTEMPTS, PLOT_DEATHS, PLOT_BEST = "#2f77a8", "#f0e442", "#56b4e9"


def statistics_menu():
    """The player's statistics: totals, one page of levels in two charts
    (attempts with deaths inside, best time), the page arrows, the CSV
    export and the way back to the main menu. StatisticsScreen fills it."""
    def swatch(name, x, colour, caption, width):
        return node(name, [rt(anchor=(0.5, 1), pivot=(0, 1), pos=(x, -360), size=(width, 40))], [
            node("Colour", [rt(anchor=(0, 0.5), pivot=(0, 0.5), pos=(0, 0), size=(30, 30)),
                            image("UiPanel", colour, raycast=False, aspect=False)]),
            node("Caption", [rect_transform([0, 0], [1, 1], [0.5, 0.5], [20, 0], [-40, 0]),
                             text(caption, 26, align="MiddleLeft")]),
        ])
    return node("StatisticsMenu", [fill(), image(color="#1f3347f2"),
                                   {"type": "StatisticsScreen", "mainMenu": "/MapCanvas/MenuMain",
                                    "totalsText": STATISTICS + "/Totals", "pageText": STATISTICS + "/Page/Label",
                                    "exportText": STATISTICS + "/ExportStatus", "plot": STATISTICS + "/Plot"}], [
        header("Statistics"),
        node("Totals", [rt(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -140), size=(680, 90)), text("", 28)]),
        node("Page", [rt(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -240), size=(680, 100))], [
            button("Prev", rt(anchor=(0, 0.5), pos=(60, 0), size=(96, 96)),
                   [call(STATISTICS, "StatisticsScreen", "PrevPage")], bg="UiCircle", color=ACCENT3, icon="IconPrev"),
            node("Label", [rt(size=(440, 60)), text("Levels 1 to 20", 34)]),
            button("Next", rt(anchor=(1, 0.5), pos=(-60, 0), size=(96, 96)),
                   [call(STATISTICS, "StatisticsScreen", "NextPage")], bg="UiCircle", color=ACCENT3, icon="IconNext"),
        ]),
        swatch("LegendAttempts", -330, PLOT_ATTEMPTS, "Attempts", 200),
        swatch("LegendDeaths", -120, PLOT_DEATHS, "Deaths", 170),
        swatch("LegendBest", 70, PLOT_BEST, "Best time", 260),
        node("Plot", [rt(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -410), size=(680, 500)),
                      {"type": "StatisticsPlot", "raycastTarget": False}]),
        button("ExportButton", rt(anchor=(0.5, 0), pos=(0, 310), size=(400, 100)),
               [call(STATISTICS, "StatisticsScreen", "Export")], color=ACCENT2, caption="Export CSV", font=34),
        node("ExportStatus", [rt(anchor=(0.5, 0), pos=(0, 238), size=(680, 40)), text("", 26, "#ffffffcc")]),
        button("BackButton", rt(anchor=(0.5, 0), pos=(0, 160), size=(360, 110)),
               [call(STATISTICS, "StatisticsScreen", "Back")], icon="IconBack", caption="Back"),
    ], active=False)


def colour_blind_fields():
    """What the scheme's component needs for the colour-blind-safe colours:
    its ten entries, the blocks it swaps and the option's caption."""
    names = sorted(colour_blind_blocks())
    return {"colorBlind": COLOUR_BLIND_SCHEME,
            "plainSprites": ["Sprites/" + n for n in names],
            "colourBlindSprites": ["Sprites/%sCB" % n for n in names],
            "colourBlindLabel": "/MapCanvas/OpitionsMenu/ColourBlindButton/Caption"}


def colour_option_row(rect):
    """The options screen's switch for the colour-blind-safe colours; its
    caption says whether they are on."""
    return button("ColourBlindButton", rect, [call("/Main Camera", "ChangeColorCamera", "ToggleColourBlind")],
                  color=ACCENT3, caption="Colour-blind colours: off", font=32)


def map_canvas():
    return node("MapCanvas", [
        {"type": "Canvas", "sortingOrder": 10},
        {"type": "Animator", "controller": "Animations/Menu", "speed": 1},
        {"type": "MenuScripts", "_animMenu": ".", "levelPanel": "/MapCanvas/MenuLevel/levelPanel",
         "OpitionsMenu": "/MapCanvas/OpitionsMenu", "MenuLevel": "/MapCanvas/MenuLevel",
         "MenuMain": "/MapCanvas/MenuMain", "levelTextToPlay": "/MapCanvas/MenuLevel/PlayButton/Caption"},
    ], [level_menu(), main_menu(), options_menu(), statistics_menu()])


# ---------------------------------------------------------------------------
# Play, game over, help, level complete.
# ---------------------------------------------------------------------------

def play_canvas(level1_diamonds):
    return node("Canvas", [{"type": "Canvas", "sortingOrder": 0}], [
        # The HUD bar takes the scheme colour, so it reads as the
        # background with the path sliding under it.
        node("TopBar", [rect_transform([0, 1], [1, 1], [0.5, 1], [0, 0], [0, 156]),
                        {"type": "Image", "color": SCHEME[0], "raycastTarget": False}],
             [node("Shade", [rect_transform([0, 0], [1, 0], [0.5, 1], [0, 0], [0, 6]),
                             {"type": "Image", "color": "#00000020", "raycastTarget": False}])]),
        label("Score", "0", 76, [0, -30], [340, 96], "Center"),
        counter("LevelDiamonds", "%d/%d" % (0, level1_diamonds), -30, 52, 38, 1.0),
        counter("TotalDiamonds", "0", -92, 34, 26, 0.85),
        label("LevelText", "1/250", 28, [0, -122], [300, 34], "Center", alpha=0.85),
        # Lit while the level being played is below the highest reached
        # (the next one is already open).
        node("Cup", [rt(anchor=(0, 1), pos=(150, -75), size=(56, 56)), image("UiCup", raycast=False)], active=False),
        sound_button("SoundOff", "SoundOn", True),
        sound_button("SoundOn", "SoundOff", False),
    ])


BUTTONS = "/GameOverCanvas/GameOverPanel/Card/Buttons"
SCORE_IMAGE = "/GameOverCanvas/GameOverPanel/Card/ScoreIMAGE"


def game_over_canvas():
    def slot(i, name, btn):
        return node("Slot%d" % i, [rt()], [btn] if btn else None)

    row1, row2 = -40, -200
    snail = snail_views()
    slots = [
        slot(0, "Replay", button("Replay", rt(pos=(0, row1), size=(420, 130)),
                                 [call("/UIManager", "UIManager", "PlayerAgain")], icon="IconReplay",
                                 caption="Play again", font=42)),
        slot(1, "Map", button("Map", rt(pos=(-150, row2), size=(120, 120)),
                              [call("/LevelManager", "LevelManager", "LoadMapLevel")], bg="UiCircle", color=ACCENT3,
                              icon="IconMap")),
        # 2 opens the character view, 3 is the snail control (under the
        # card), 6 watches the last attempt again, 7 is the snail offer's way
        # back (shown only while the offer is open).
        slot(2, "Character", button("Character", rt(pos=(0, row2), size=(120, 120)),
                                    [call("/UIManager", "UIManager", "SelectCharacter")], bg="UiCircle",
                                    color=ACCENT2, icon="IconCharacter")),
        node("Slot3", [rt()], snail["control"]),
        # Share sits above the card's top-left corner, across from the zoom
        # button; the slot carries the component the button calls, which
        # hides the button itself while the picture is taken.
        node("Slot4", [rt(), {"type": "ShareScreenShoot", "buttonShare": BUTTONS + "/Slot4/Share",
                              "mensaje": "My run in Tapway: one tap, every turn."}], [
            button("Share", rt(pos=(-280, 430), size=(110, 110)),
                   [call(BUTTONS + "/Slot4", "ShareScreenShoot", "ButtonShare")], bg="UiCircle", color=ACCENT3,
                   icon="IconShare")]),
        slot(5, "Rate", button("Rate", rt(pos=(150, row2), size=(120, 120)),
                               [call("/GameManager", "GameManager", "RateUs")], bg="UiCircle", color=ACCENT2,
                               icon="IconStar")),
        slot(6, "Watch", replay_button(rt(pos=(-240, row1 + 100), size=(110, 110)))),
        slot(7, "SnailBack", snail["back"]),
    ]
    card = node("Card", [rt(pos=(0, 40), size=(620, 640)), image("UiPanel", CARD, aspect=False)], [
        # The score line hangs under the result row but belongs to the title,
        # so it leaves with it when the snail offer takes the card (whose
        # buttons stand where the line would be).
        node("GameOverText", [rt(anchor=(0.5, 1), pos=(0, -70), size=(560, 80)), text("Game over", 60, INK)], [
            node("Score", [rt(pos=(0, -203), size=(300, 44)), text("", 30, INK, bold=False)])]),
        # The attempt's result: the big diamond with the level's count beside
        # it, and the score under the row (GameOverScore copies both from
        # the game screen's counters whenever the card comes up).
        node("ScoreIMAGE", [rt(anchor=(0.5, 1), pos=(0, -190), size=(560, 140)),
                            {"type": "GameOverScore", "diamondsLabel": SCORE_IMAGE + "/Diamonds",
                             "scoreLabel": "/GameOverCanvas/GameOverPanel/Card/GameOverText/Score"}], [
            node("Diamond", [rt(pos=(-85, 0), size=(120, 120)), image("UiDiamondBig", raycast=False)]),
            node("Diamonds", [rt(pos=(85, 0), size=(200, 90)), text("", 56, INK, align="MiddleLeft")]),
        ]),
        node("Buttons", [rt(pos=(0, -60), size=(620, 400))], slots),
        node("States", [fill()], [
            character_view(),
            snail["offer"],
            snail["reward"],
        ]),
    ])
    zoom = node("zoomMap", [rt(anchor=(1, 1), pos=(-80, -230), size=(110, 110))], [
        button("ZoomButton", rt(size=(110, 110)), [call("/UIManager", "UIManager", "ZoomMapGameOver")],
               bg="UiCircle", color=ACCENT, icon="IconZoom")])
    panel = node("GameOverPanel", [fill(), {"type": "Animator", "controller": "Animations/GameOver", "speed": 1}],
                 [dim(), node("DeathHeatMap", [fill(), {"type": "DeathHeatMap", "raycastTarget": False}]), card, zoom])
    loading = node("Loading", [fill(), image(color=DIM)], [
        node("Text", [rt(size=(400, 80)), text("Get ready...", 44)])])
    return node("GameOverCanvas", [{"type": "Canvas", "sortingOrder": 20}], [panel, loading, snail["shop"]])


# ---------------------------------------------------------------------------
# The character roster: its manager (with the audio source its sounds and
# the progress flag's ring play through), the character view of the
# game-over panel and the announcement of a new character during play.
# ---------------------------------------------------------------------------

CHARACTER_VIEW = "/GameOverCanvas/GameOverPanel/Card/States/Characters"
CHARACTER_COUNT = 20
# Level thresholds printed on the locks ("FBCharacter" opens 19).
CHARACTER_THRESHOLDS = [0, 2, 5, 10, 15, 17, 20, 23, 25, 27, 30, 35, 40, 45, 50, 55, 60, 65, 70]
# Five columns of 112 px round buttons (touch size well over the minimum on
# a 720 px wide screen), four rows.
CHARACTER_BUTTON = 112
CHARACTER_COLUMNS, CHARACTER_PITCH_X, CHARACTER_PITCH_Y = 5, 128, 136


def character_button(n):
    col, row = n % CHARACTER_COLUMNS, n // CHARACTER_COLUMNS
    x = (col - (CHARACTER_COLUMNS - 1) / 2) * CHARACTER_PITCH_X
    y = 162 - row * CHARACTER_PITCH_Y
    btn = button("Character%d" % n, rt(pos=(x, y), size=(CHARACTER_BUTTON, CHARACTER_BUTTON)),
                 [call("/CharacterManager", "CharacterManager", "SelectCharacter%d" % n)], bg="UiCircle",
                 color="#ffffff", icon="Face%d" % n, icon_size=CHARACTER_BUTTON * 0.8)
    # Shown while the character is not available yet, with what opens it:
    # the level to reach, or a shared screenshot.
    if n == CHARACTER_COUNT - 1:
        opens = node("Opens", [rt(pos=(0, -30), size=(34, 34)), image("IconShare", raycast=False)])
    else:
        opens = node("Opens", [rt(pos=(0, -32), size=(90, 30)), text(str(CHARACTER_THRESHOLDS[n]), 24, "#ffffffd0")])
    btn["children"] += [
        node("Choose", [fill(), image("UiPicked", raycast=False, aspect=False)], active=False),
        node("Lock", [fill(), image("UiCircle", LOCKED, aspect=False)], [
            node("Icon", [rt(pos=(0, 12), size=(46, 56)), image("UiLock", raycast=False)]), opens,
        ], active=False),
    ]
    return btn


def character_view():
    """The game-over panel's character view: the face of the character the
    next run plays, the twenty buttons (tap to pick or unpick; several picks
    play at random) and the way back to the panel."""
    return node("Characters", [rt(size=(680, 1100)), image("UiPanel", CARD, aspect=False)], [
        node("Title", [rt(anchor=(0.5, 1), pos=(0, -60), size=(500, 60)), text("Characters", 44, INK)]),
        node("Next", [rt(anchor=(0.5, 1), pos=(0, -200), size=(300, 190))], [
            node("Face", [rt(pos=(0, 18), size=(140, 140)), image("Face0", raycast=False)]),
            node("Caption", [rt(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, -8), size=(300, 34)),
                             text("Next run", 26, INK, bold=False)]),
        ]),
        node("Grid", [rt(pos=(0, -20), size=(660, 560))], [character_button(n) for n in range(CHARACTER_COUNT)]),
        node("Hint", [rt(anchor=(0.5, 0), pos=(0, 195), size=(620, 40)),
                      text("Pick one, or several to play them at random.", 24, INK, bold=False)]),
        button("Back", rt(anchor=(0.5, 0), pos=(0, 110), size=(360, 110)),
               [call("/UIManager", "UIManager", "BackToMenuReset")], icon="IconBack", caption="Back"),
    ], active=False)


def roster_objects():
    """The roster's manager and the announcement it shows for two seconds
    when the runner leaves a finish that opened a character: a card under
    the HUD bar with the new face (taps go through it to the game)."""
    manager = {"name": "CharacterManager", "components": [
        {"type": "AudioSource"},
        {"type": "CharacterManager",
         "characters": [CHARACTER_VIEW + "/Grid/Character%d" % n for n in range(CHARACTER_COUNT)],
         "characterSprite": ["Sprites/Face%d" % n for n in range(CHARACTER_COUNT)],
         "thisSprite": CHARACTER_VIEW + "/Next/Face",
         "faceUnlock": "/UnlockCanvas/FaceUnLockLevel/Card/Face",
         "faceUnlock2": "/UnlockCanvas/FaceUnLockLevel/Card/FaceWide",
         "characterClip": ["Sounds/character%d_%d" % (n, r) for n in range(CHARACTER_COUNT) for r in range(3)],
         "_audioSource": "/CharacterManager",
         "heroUnlock": "Sounds/unlock",
         "FaceUnLockLevel": "/UnlockCanvas/FaceUnLockLevel",
         "checkFace": False,
         "CheckRandom": False}]}
    card = node("Card", [rt(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -190), size=(460, 330)),
                         image("UiPanel", CARD, raycast=False, aspect=False)], [
        node("Title", [rt(anchor=(0.5, 1), pos=(0, -48), size=(420, 50)), text("New character!", 38, INK)]),
        node("Face", [rt(pos=(0, -30), size=(190, 190)), image("Face1", raycast=False)]),
        # The second face image: a wider slot, for the two faces drawn wider
        # than they are tall.
        node("FaceWide", [rt(pos=(0, -30), size=(240, 190)), image("Face2", raycast=False)], active=False),
    ])
    canvas = node("UnlockCanvas", [{"type": "Canvas", "sortingOrder": 15}], [
        node("FaceUnLockLevel", [fill()], [card])])
    return [manager, canvas]


# Runs on real time: the game's time stands still while the panel shows.
HELP_ANIMATOR = {"type": "Animator", "controller": "Animations/Help", "speed": 1, "updateMode": "UnscaledTime"}


def help_canvas():
    card = node("Card", [rt(pos=(0, 0), size=(620, 760)), image("UiPanel", CARD, aspect=False)], [
        node("Title", [rt(anchor=(0.5, 1), pos=(0, -60), size=(560, 70)), text("How to play", 52, INK)]),
        node("Hand", [rt(pos=(0, 90), size=(220, 220)), image("UiHelpHand", raycast=False)], [
            node("Ripple", [rt(pos=(-20, 60), size=(200, 200)), image("UiCircle", "#ff8a3d66", raycast=False)],
                 active=False)]),
        node("Body", [rt(pos=(0, -140), size=(540, 200)),
                      # Broken by hand into lines that fit, so no word is left alone.
                      text("The runner runs by itself.\nTap when an arrow is just ahead\n"
                           "to turn, or at a jump pad to jump.\nKeep clear of the saws!", 30, INK, bold=False)]),
        button("GotIt", rt(anchor=(0.5, 0), pos=(0, 90), size=(360, 110)),
               [call("/LevelManager", "LevelManager", "DeactiveHelpPanel")], caption="Got it", font=42),
    ])
    panel = node("HelpPanel", [fill(), HELP_ANIMATOR], [dim(), card])
    return node("HelpCanvas", [{"type": "Canvas", "sortingOrder": 30}], [panel])


def pause_canvas():
    """The pause screen, above play and the panels and below the house ads:
    its button on the play screen, the card (resume, restart, map, title)
    and the count after resume. The dims take every press, so nothing
    reaches the game while it is held."""
    target = ("/PauseCanvas", "PauseMenu")
    card = node("Card", [rt(size=(620, 760)), image("UiPanel", CARD, aspect=False)], [
        node("Title", [rt(anchor=(0.5, 1), pos=(0, -70), size=(560, 80)), text("Paused", 60, INK)]),
        button("Resume", rt(pos=(0, 130), size=(440, 130)), [call(*target, "Resume")], icon="IconPlay",
               caption="Resume", font=44),
        button("Restart", rt(pos=(0, -20), size=(440, 110)), [call(*target, "Restart")], color=ACCENT2,
               icon="IconReplay", caption="Restart", font=38),
        button("Map", rt(pos=(0, -150), size=(440, 110)), [call(*target, "Map")], color=ACCENT3, icon="IconMap",
               caption="Level map", font=38),
        button("Menu", rt(anchor=(0.5, 0), pos=(0, 80), size=(320, 96)), [call(*target, "Menu")], color=ACCENT3,
               icon="IconHome", caption="Title", font=32),
    ])
    countdown = node("Countdown", [fill(), image(color="#0b162060")], [
        node("Count", [rt(size=(300, 260)), text("3", 200)])], active=False)
    return node("PauseCanvas", [
        {"type": "Canvas", "sortingOrder": 40},
        {"type": "PauseMenu", "pausePanel": "/PauseCanvas/PausePanel", "countdownPanel": "/PauseCanvas/Countdown",
         "countdownText": "/PauseCanvas/Countdown/Count", "pauseButton": "/PauseCanvas/PauseButton",
         "countdownSeconds": 3},
    ], [
        # Under the sound switch, clear of the HUD's counters.
        button("PauseButton", rt(anchor=(0, 1), pivot=(0, 1), pos=(24, -140), size=(78, 78)),
               [call(*target, "Pause")], bg="UiCircle", color=ACCENT3, icon="IconPause", active=False),
        node("PausePanel", [fill()], [dim(), card], active=False),
        countdown,
    ])


def level_complete_canvas():
    card = node("Card", [rt(size=(620, 560)), image("UiPanel", CARD, aspect=False)], [
        node("Cup", [rt(anchor=(0.5, 1), pos=(0, -150), size=(180, 180)), image("UiCup", raycast=False)]),
        node("Title", [rt(anchor=(0.5, 1), pos=(0, -290), size=(560, 70)), text("Every level cleared!", 46, INK)]),
        button("BackToMap", rt(anchor=(0.5, 0), pos=(0, 90), size=(400, 110)),
               [call("/LevelManager", "LevelManager", "LevelCompelte")], icon="IconMap", caption="To the map"),
        replay_button(rt(anchor=(0, 1), pos=(80, -80), size=(100, 100))),
    ])
    return node("LevelCompleteCanvas", [{"type": "Canvas", "sortingOrder": 25}], [
        node("LevelComplete", [fill()], [dim(), card], active=False)])


# ---------------------------------------------------------------------------
# Replays: the last attempt played again from the panels.
# ---------------------------------------------------------------------------

REPLAYS = "/Replays"


def replay_button(rect):
    """Plays the last attempt again, from the game-over and the
    level-complete panel."""
    return button("WatchReplay", rect, [call(REPLAYS, "ReplayPlayer", "ReplayLastAttempt")], bg="UiCircle",
                  color=ACCENT3, icon="IconWatch")


def replay_objects():
    """The recorder and player of attempts, and what shows while a replay
    plays: a "Replay" bar with the way back to the panel, and the notice
    of a replay that cannot be played. Above the panels, below the ads."""
    bar = node("Bar", [fill()], [
        node("Label", [rt(anchor=(0.5, 1), pos=(0, -200), size=(260, 72)), image("UiPanel", DIM, raycast=False,
                                                                                aspect=False)], [
            node("Text", [fill(), text("Replay", 40)])]),
        button("Stop", rt(anchor=(0.5, 0), pos=(0, 250), size=(300, 100)), [call(REPLAYS, "ReplayPlayer", "StopReplay")],
               color=ACCENT3, icon="IconBack", caption="Back", font=36),
    ], active=False)
    notice = node("Notice", [rt(anchor=(0.5, 1), pos=(0, -330), size=(620, 150)),
                             image("UiPanel", CARD, raycast=False, aspect=False)], [
        node("Text", [rect_transform([0, 0], [1, 1], [0.5, 0.5], [0, 0], [-40, -20]), text("", 30, INK, bold=False)])],
        active=False)
    # How far ahead or behind the ghost the player is, under the level label.
    gap = node("Gap", [rt(anchor=(0.5, 1), pos=(0, -190), size=(300, 56)), image("UiPanel", DIM, raycast=False,
                                                                                aspect=False)], [
        node("Text", [fill(), text("Ghost 0.0 s", 30)])], active=False)
    player = {"name": "Replays", "components": [
        {"type": "ReplayRecorder"},
        {"type": "GhostRunner", "gapLabel": "/ReplayCanvas/Gap", "gapText": "/ReplayCanvas/Gap/Text"},
        {"type": "ReplayPlayer", "overlay": "/ReplayCanvas/Bar", "notice": "/ReplayCanvas/Notice",
         "noticeText": "/ReplayCanvas/Notice/Text"}]}
    return [player, node("ReplayCanvas", [{"type": "Canvas", "sortingOrder": 40}], [gap, bar, notice])]


# ---------------------------------------------------------------------------
# World templates of the flow.
# ---------------------------------------------------------------------------

# The flag and the death marker stand where the last attempt got to, which
# is mostly on the very arrow the player missed. They are drawn smaller and
# beside their point, off the middle of the tile where every arrow and jump
# pad draws its mark (within 0.34 of the centre), so the block under them
# reads as it is while they stay plain: the flag planted at the right edge
# (its point is always a block's or a diamond's centre), the cross up to
# the left. The flag's touch area stays on its point.
MARK_SCALE = 0.6
FLAG_FOOT = [0.38, -0.06, 0]     # the pole's foot, from the flag's point
XDEAD_OFFSET = [-0.36, 0.36, 0]  # the cross's centre, from where the runner died


def beside(sprite, offset):
    return {"name": "Mark", "position": offset, "scale": [MARK_SCALE, MARK_SCALE, 1],
            "components": [sprite_renderer(sprite, ORDER["marker"])]}


def flag_template():
    return {"name": "Flag", "tag": "Flag", "components": [
        {"type": "BoxCollider2D", "isTrigger": True, "size": [0.8, 0.8]},
        {"type": "DestroyFlag", "Ring": "Sounds/flagRing"}], "children": [beside("Flag", FLAG_FOOT)]}


def xdead_template():
    return {"name": "XDead", "children": [beside("XDead", XDEAD_OFFSET)]}


# ---------------------------------------------------------------------------
# The scenes.
# ---------------------------------------------------------------------------

def camera_object():
    layout = decor_layout()
    decor = []
    for i, (x, y, s, angle, alpha) in enumerate(layout):
        decor.append({"name": "Decor%d" % i, "layer": "Decor", "position": [x, y, 0], "rotation": angle,
                      "scale": [s, s, 1],
                      "components": [sprite_renderer("daGiac%d" % (i % 7), ORDER["decor"], [1, 1, 1, alpha])]})
    return {
        "name": "Main Camera",
        "position": [0, 0, -10],
        "components": [
            {"type": "Camera", "orthographic": True, "orthographicSize": CAMERA_SIZE,
             "backgroundColor": SCHEME[9], "isMain": True},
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
             "duration": 1,
             **colour_blind_fields()},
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


def sound_manager(toggle_parent):
    return {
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
             "soundOff": toggle_parent + "/SoundOff",
             "soundOn": toggle_parent + "/SoundOn"},
        ],
    }


def game_scene(name, level1_diamonds):
    """The game: the menu screens and the level map, play, the game-over
    panel, the help panel and the level-complete panel. It opens on the
    level menu."""
    managers = [
        {"name": "ScoreManager", "components": [
            {"type": "ScoreManager", "_scoreText": "/Canvas/Score",
             "diamondText": "/Canvas/LevelDiamonds/Count", "totalDiamondText": "/Canvas/TotalDiamonds/Count"}]},
        sound_manager("/Canvas"),
        {"name": "LevelLoader", "components": [{"type": "LevelLoader"}]},
        {"name": "GameManager", "components": [
            {"type": "GameManager", "xDead": "Prefabs/XDead", "text": ["/MapCanvas/MenuMain/Best/Value"],
             "GoogleStoreBT": "/MapCanvas/MenuMain/RateButton", "GoogleStoreBT2": "/MapCanvas/MenuMain/MoreButton",
             "AppStoreBT": "/MapCanvas/MenuMain/RateButtonOther",
             "AppStoreBt2": "/MapCanvas/MenuMain/MoreButtonOther"}]},
        {"name": "UIManager", "components": [
            {"type": "UIManager", "timerDeactiveGameOver": 0.5,
             "GameOverShownPanel": "/GameOverCanvas/GameOverPanel",
             "playerSpwan": "Prefabs/Character/0",
             "levelText": "/Canvas/LevelText",
             "resetBt": "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay",
             "ZoomBT": "/GameOverCanvas/GameOverPanel/zoomMap/ZoomButton",
             "ScoreIMAGE": "/GameOverCanvas/GameOverPanel/Card/ScoreIMAGE",
             "zoomMap": "/GameOverCanvas/GameOverPanel/zoomMap",
             "buttonArray": ["/GameOverCanvas/GameOverPanel/Card/Buttons/Slot%d" % i for i in range(8)],
             "GameOverText": "/GameOverCanvas/GameOverPanel/Card/GameOverText",
             "stateGameOVer": ["/GameOverCanvas/GameOverPanel/Card/States/" + v
                               for v in ("Characters", "SnailOffer", "Reward")],
             "FlagDead": "Prefabs/Flag",
             "loading": "/GameOverCanvas/Loading"}]},
        {"name": "LevelManager", "components": [
            {"type": "LevelManager", "HelpPanel": "/HelpCanvas/HelpPanel",
             "Level": [entry_path(n) for n in range(1, LEVEL_COUNT + 1)],
             "Canvas1": "/Canvas", "Canvas2": "/MapCanvas", "cupGot": "/Canvas/Cup",
             "diamondText": "/MapCanvas/MenuLevel/Diamonds/Count",
             "LevelComplete": "/LevelCompleteCanvas/LevelComplete"}]},
    ]
    # The managers come first: on a first launch the level manager stores
    # level 1 as reached before the menus and pages read it.
    return {"name": name, "objects": managers + [
        camera_object(),
        play_canvas(level1_diamonds),
        map_canvas(),
        game_over_canvas(),
        level_complete_canvas(),
        help_canvas(),
        pause_canvas(),
    ] + replay_objects() + roster_objects() + ads_objects()}


def ads_objects():
    """The advertising controller and the house-ad overlay it draws on the
    desktop: a banner strip for each banner kind at its place, the
    full-screen cards and their close button, above everything else. Taps
    go through the strips to the game; the cards take them."""
    def strip(name, rect, big=False):
        return node(name, [rect, image("UiPanel", ACCENT3, raycast=False, aspect=False)], [
            node("Logo", [rt(anchor=(0, 0.5), pos=(90, 0), size=(150, 66 if not big else 110)),
                          image("UiTitle", raycast=False)]),
            node("Line", [rect_transform([0, 0], [1, 1], [0.5, 0.5], [80, 0], [-200, 0]),
                          text("One tap. Every turn.", 30 if not big else 34, WHITE)]),
        ], active=False)

    def card(name, title, line, extra=()):
        return node(name, [fill(), image(color=DIM)], [
            panel_card("Card", (600, 640), [
                node("Logo", [rt(pos=(0, 170), size=(460, 200)), image("UiTitle", raycast=False)]),
                node("Title", [rt(pos=(0, -10), size=(540, 80)), text(title, 48, INK)]),
                node("Line", [rt(pos=(0, -90), size=(540, 80)), text(line, 30, INK, bold=False)]),
            ] + list(extra)),
        ], active=False)

    controller = {"name": "AdsManager", "components": [
        {"type": "AdsManager",
         "houseBanner": "/AdsCanvas/Banner", "houseSmartBanner": "/AdsCanvas/SmartBanner",
         "houseMediumBanner": "/AdsCanvas/MediumBanner", "houseInterstitial": "/AdsCanvas/Interstitial",
         "houseVideo": "/AdsCanvas/Video", "houseRewarded": "/AdsCanvas/Rewarded",
         "houseCountdown": "/AdsCanvas/Rewarded/Card/Countdown",
         "houseVideoCountdown": "/AdsCanvas/Video/Card/Countdown", "houseClose": "/AdsCanvas/Close"}]}
    overlay = node("AdsCanvas", [{"type": "Canvas", "sortingOrder": 50}], [
        # Standard, smart full-width and medium-rectangle banners.
        strip("Banner", rt(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, 0), size=(640, 100))),
        strip("SmartBanner", rect_transform([0, 0], [1, 0], [0.5, 0], [0, 0], [0, 110])),
        node("MediumBanner", [rt(anchor=(1, 0), pivot=(1, 0), pos=(0, 0), size=(450, 375)),
                              image("UiPanel", ACCENT3, raycast=False, aspect=False)], [
            node("Logo", [rt(pos=(0, 60), size=(360, 160)), image("UiTitle", raycast=False)]),
            node("Line", [rt(pos=(0, -110), size=(420, 60)), text("One tap. Every turn.", 30, WHITE)]),
        ], active=False),
        card("Interstitial", "145 levels", "Every level, one tap at a time."),
        card("Video", "One more run?", "Watch it to the end.", [
            node("Countdown", [rt(pos=(0, -210), size=(200, 130)), text("3", 96, ACCENT)]),
        ]),
        card("Rewarded", "Your reward is coming", "Watch to the end.", [
            node("Countdown", [rt(pos=(0, -210), size=(200, 130)), text("3", 96, ACCENT)]),
        ]),
        button("Close", rt(anchor=(1, 1), pos=(-80, -80), size=(96, 96)),
               [call("/AdsManager", "AdsManager", "CloseHouseAd")], color=ACCENT, icon="IconClose",
               active=False),
    ])
    return [controller, overlay]


def title_scene():
    """The title screen: the game's name, play, and quit. The back key here
    ends the program."""
    canvas = node("Canvas", [{"type": "Canvas", "sortingOrder": 0}], [
        node("Logo", [rt(anchor=(0.5, 1), pos=(0, -380), size=(620, 280)), image("UiTitle", raycast=False)]),
        node("Tagline", [rt(anchor=(0.5, 1), pos=(0, -560), size=(620, 60)),
                         text("One tap. Every turn.", 36, "#ffffffd0", bold=False)]),
        button("PlayButton", rt(pos=(0, -120), size=(460, 140)), [call("/Title", "TitleScreen", "Play")],
               icon="IconPlay", caption="Play", font=52),
        button("QuitButton", rt(anchor=(0.5, 0), pos=(0, 160), size=(300, 100)), [call("/Title", "TitleScreen", "Quit")],
               color=ACCENT3, icon="IconQuit", caption="Quit", font=34),
        sound_button("SoundOff", "SoundOn", True),
        sound_button("SoundOn", "SoundOff", False),
    ])
    cam = camera_object()
    # The title is still: no follow, no rig, no scheme changes; the
    # polygons float as they do behind the game.
    cam["components"] = [c for c in cam["components"] if c["type"] == "Camera"]
    cam["children"] = cam["children"][:1]
    return {"name": "Menu", "objects": [
        cam, canvas, sound_manager("/Canvas"),
        {"name": "Title", "components": [{"type": "TitleScreen"}]},
    ]}


# The UI nests deep (canvas, screen, pages, page, entries, entry, button,
# caption): below this depth a node is written on one line, which keeps the
# scene files a quarter of their size and still diffable one entry per line.
INLINE_BELOW = 14


def _norm(v):
    """Numbers as the shared writer writes them (4 decimals, no -0, whole
    numbers without a point)."""
    if isinstance(v, float):
        v = round(v, 4) + 0.0
        return int(v) if v == int(v) and abs(v) < 1e9 else v
    if isinstance(v, list):
        return [_norm(e) for e in v]
    if isinstance(v, dict):
        return {k: _norm(e) for k, e in v.items()}
    return v


def _dumps(v, indent=0):
    if indent >= INLINE_BELOW:
        return json.dumps(_norm(v), sort_keys=True, separators=(", ", ": "))
    if isinstance(v, list) and v and any(isinstance(e, (dict, list)) for e in v):
        pad, end = "  " * (indent + 1), "  " * indent
        return "[\n" + ",\n".join(pad + _dumps(e, indent + 1) for e in v) + "\n" + end + "]"
    if isinstance(v, dict) and any(isinstance(e, (dict, list)) for e in v.values()):
        one = dumps(v, indent)
        if "\n" not in one:
            return one
        pad, end = "  " * (indent + 1), "  " * indent
        items = [pad + json.dumps(k) + ": " + _dumps(v[k], indent + 1) for k in sorted(v)]
        return "{\n" + ",\n".join(items) + "\n" + end + "}"
    return dumps(v, indent)


def write_json(path, value):
    """Writes through a temporary file, so an interrupted run never leaves
    half a file behind; what is written must read back as the same data."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = _dumps(value) + "\n"
    assert json.loads(text) == json.loads(dumps(value))
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def redirect_scene(name, target):
    """A scene that opens another at once: the name stays loadable while
    both lead to the same screens."""
    return {"name": name, "objects": [
        {"name": "Redirect", "components": [{"type": "SceneRedirect", "scene": target}]}]}


def build(out):
    level1 = lay_out(*LEVELS[0])
    files = {
        "Scenes/Game.json": game_scene("Game", len(level1.diamonds)),
        "Scenes/LevelGame.json": redirect_scene("LevelGame", "Game"),
        "Scenes/Menu.json": title_scene(),
        "Prefabs/Flag.json": flag_template(),
        "Prefabs/XDead.json": xdead_template(),
        "Prefabs/WatchMark.json": watch_mark_template(),
        "Animations/Menu.json": menu_controller(),
        "Animations/GameOver.json": game_over_controller(),
        "Animations/Help.json": help_controller(),
    }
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

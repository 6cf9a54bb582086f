#!/usr/bin/env python3
"""Builds Tapway's play content from compact descriptions:

  assets/Prefabs/Blocks/*.json      the block templates levels are made of
  assets/Prefabs/Level<n>.json      one template per level
  assets/Levels/Level1/Level<n>.json  the level data texts that place them
  assets/Animations/*.json          the runner's, the camera rig's and the
                                    background decoration's controllers

The runner templates, one per character, are tools/gen_characters.py's,
built around the runner's numbers written down here.

Sprites come from tools/gen_art.py (run it first; tools/gen_assets.sh runs
both). Output is byte-identical on every run.

The move language
-----------------
A level is a list of moves, separated by commas or new lines; "#" starts a
comment. A cursor walks the grid one tile (1 unit) at a time, starting on the
start block heading up. Each move lays tiles at the cursor and moves it on:

  start                  the start block (tag "LevelUp"); always the first move
  up N / left N / right N   N plain ground tiles straight on. The word must be
                         the current heading: it is a check, not a turn
  up PATTERN             one tile per character: "." ground, "d" ground with a
                         diamond on it ("up ..d.d" is five tiles, two diamonds),
                         "D" the diamond set DIAMOND_SHIFT off the lane's
                         centre the way the runner came into the last corner
                         (only a turn close to the arrow's centre keeps it)
  arrow left|right|up    the corner: an arrow block turning the runner that
                         way, and a saw on the tile past it where a missed
                         turn runs. Heading up turns only left or right;
                         heading left or right turns only up
  jump                   a jump pad; must be followed by a gap
  gap                    a one-tile spike pit right after the jump pad
  gap d                  the same with a diamond over it (taken in the air)
  marker NAME            a ground tile with a colour marker: Green, Orange,
                         Pink, Violet, BlueBlur, CamSam, Blue, PinkBlur
  hard                   a ground tile with a crate that vanishes when hit
  levelstring NAME N     a ground tile with the trigger that builds level
                         NAME + N ("levelstring Level 2" builds Level2)
  finish                 the finish (named "VeDich"); only on an up heading
  unlock                 a ground tile with the "UnLock" trigger where a newly
                         available character is swapped in; only after the
                         finish
  stop                   a ground tile with the stop marker

Why the rules are what they are (the runner's own numbers):
- The runner looks 0.7 ahead of its centre and turns when a tap comes while
  an arrow's bar is in that line (not once its centre is inside the bar).
  The bar is 0.2 thick, 1.6 long, at the tile centre: a turning tap counts
  from 0.8 to 0.1 before the centre, so the runner leaves a corner up to
  0.8 off the new lane's centre, and the next corner's 1.6 bar still
  catches it. Jump pads, saws and pits are as wide across the lane (local
  x; they are turned to their heading) for the same runner.
- A jump keeps the runner's collider solid for its whole jump state, so it
  crosses the spike pit. The pad is seen from 1.2 before its centre, and the
  pit (0.9 long, 0.25 runner half-size, 0.02 contact skin) reaches 1.72 past
  the pad's centre: the jump must cover about 2.9 units plus a frame or two.
  The jump states last 1.8 to 1.95 s, which does it from 2.0 units/s at
  animation speed 1.1 (the slowest pacing of the first levels) and from 2.2
  units/s at 1.25.
- Every corner has at least one straight tile before the next corner, a
  jump pad has at least two straight tiles after the last corner (so it is
  met head on) and three tiles follow a pit before anything needs a tap.
- Tiles of different stretches of the path keep one empty tile between
  them, so a runner that turned early (up to 0.8 off its lane) never brushes
  a neighbouring corridor's saw.

Usage:
    tools/gen_levels.py              # writes into <repo>/assets
    tools/gen_levels.py --out DIR    # writes into DIR
    tools/gen_levels.py --print N    # prints level N's moves
    tools/gen_levels.py --plot docs/levels.png --report FILE
                                     # the curve, with the tap windows from
                                     # FILE (tapway --validate-levels > FILE)
    tools/gen_levels.py --table --report FILE
                                     # README's chapter table from FILE
    tools/gen_levels.py --calibrate FILE
                                     # play times (and the plan's lanes)
                                     # from FILE into tools/level_curve.json
    tools/gen_levels.py --lanes none|d|D --out DIR
                                     # every lane bare, or all with diamonds
    tools/gen_levels.py --fit-lanes BARE CENTRED SET_OFF
                                     # the lanes chosen from the --verbose
                                     # reports of those three builds
(tools/fit_levels.sh runs the last three and the validator in turn.)
"""

import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_art import write_json  # noqa: E402  (shared JSON writer)

# ---------------------------------------------------------------------------
# Numbers the content is built around.
# ---------------------------------------------------------------------------

RUN_SPEED = 2.2            # units per second at the start of levels 1 and 2
LOOK_AHEAD = 0.7           # endCast, ahead of the runner's centre
JUMP_CAST = 0.6            # startTransform1: the in-air diamond cast
RUNNER_BOX = 0.5           # the runner's collider, a square
ARROW_BAR = [0.2, 1.6]     # arrow collider, local: thin across x, long along y
# Hazards and jump pads are turned to the heading they face, so local x is
# across the lane: wide enough there to catch a runner that turned early and
# runs up to 0.8 off its lane centre (a saw it could slip past would let it
# run off into the void), and a little short of the tile along the lane.
HAZARD_BOX = [1.8, 0.9]
# A little short of the tile along the lane: a pad as deep as its tile would
# share its edges with the ground tiles before and after it, and a runner
# standing exactly on that edge would stand in both, with the ground met
# first.
JUMP_BOX = [1.6, 0.96]
WIDE_TRIGGER = 1.8         # start and finish catch a runner off its lane
DIAMOND_RADIUS = 0.25
DIAMOND_SHIFT = 0.08       # units, "D": some 1.5 frames off a turn's window at 3 units/s
MARKER_RADIUS = 0.3
JUMP_STATES = [("Jump1", "Fly1", 1.8), ("Jump2", "Fly2", 1.85), ("Jump3", "Fly3", 1.9), ("Jump4", "Fly4", 1.95)]

HEADINGS = {"up": (0, 1), "left": (-1, 0), "right": (1, 0)}
ANGLE = {"up": 0, "left": 90, "right": 270}   # exact z angles the runner reads
ARROW_TEMPLATE = {"up": "ArrowUp", "left": "ArrowLeft", "right": "ArrowRight"}
ARROW_TAG = {"up": "Up", "left": "Left", "right": "Right"}

MARKER_NAMES = ["Green", "Orange", "Pink", "Violet", "BlueBlur", "CamSam", "Blue", "PinkBlur"]

# Drawing order: background, decoration, path, things on the path, diamonds,
# runner.
ORDER = {"background": -30, "decor": -20, "tile": 0, "block": 1, "hazard": 1, "marker": 2,
         "diamond": 5, "shadow": 9, "runner": 10}

MIN_AFTER_CORNER = 1       # straight tiles between two corners
MIN_BEFORE_JUMP = 2        # straight tiles between a corner and a jump pad
MIN_AFTER_GAP = 3          # tiles after a pit before the next tap is needed
NEAR_IN_PATH = 4           # cells this close along the path may touch

class LevelError(ValueError):
    pass


# ---------------------------------------------------------------------------
# The levels.
# ---------------------------------------------------------------------------
#
# The 145 levels are written down as a curve in chapters (below): each
# chapter brings in one new element and gives it room to be learnt, and each
# level of a chapter is built from one motif, the shape a player remembers it
# by. The builder turns a level's chapter, motif and place on the curve into
# moves of the language above, so every level is readable as text
# (tools/gen_levels.py --print N shows one).
#
# How long a level is comes from the character thresholds: a new character
# becomes available on reaching levels 2, 5, 10, 15, 17, 20, 23, 25, 27, 30
# and then every 5 levels up to 70, and the play time between two thresholds
# grows gently (80 s, then 4 s more each time), so a level in a stretch of 2
# between thresholds is long and one in a stretch of 5 short. Past level 70
# the levels grow from 30 s to 60 s. Times are estimated at the speeds the
# colour markers give (the pacing tables of the colour scheme, PACE below).

LAST_LEVEL = 145
THRESHOLDS = [2, 5, 10, 15, 17, 20, 23, 25, 27, 30, 35, 40, 45, 50, 55, 60, 65, 70]
# The first eight thresholds swap the new character in during the level: an
# "UnLock" tile right after the finish, so the announcement (leaving the
# finish) comes first and the swap (leaving the "UnLock" tile) after it,
# while the highest level reached still equals the threshold.
SWAP_LEVELS = THRESHOLDS[:8]

# Chapters: (first level, last level, title, motifs in turn, what is in play).
#   turns    arrows (always)          jumps   jump pads over a saw pit
#   air      diamonds over the pits   markers colour markers (view turns,
#   violet   the purple rush, and Pink's slow-down after it     close-up)
#   hard     crates                   mixed   several motifs in one level
CHAPTERS = [
    (1, 5, "Turns", ["steps", "zigzag", "stairs", "snake", "switchback"], set()),
    (6, 10, "Jumps over the pit", ["hop", "ladder", "zigzag", "stairs", "comb"], {"jumps"}),
    (11, 15, "Diamonds in the air", ["rain", "ladder", "snake", "comb", "hop"], {"jumps", "air"}),
    (16, 30, "Colour markers: the view turns and the close-up",
     ["steps", "zigzag", "comb", "stairs", "rain", "snake", "hop", "ladder", "switchback"],
     {"jumps", "air", "markers"}),
    (31, 45, "The purple rush", ["rush", "zigzag", "comb", "stairs", "rain"], {"jumps", "air", "markers", "violet"}),
    (46, 60, "Crates", ["crates", "ladder", "snake", "comb", "switchback"],
     {"jumps", "air", "markers", "violet", "hard"}),
    (61, LAST_LEVEL, "Mixed sequences",
     ["mixed", "stairs", "rush", "comb", "crates", "zigzag", "rain", "switchback", "hop", "snake", "ladder"],
     {"jumps", "air", "markers", "violet", "hard", "mixed"}),
]

# The order in which the colour markers come in (level: marker). From each
# level on the marker is one of those a level may open with. The first ones
# are those the pacing tables keep slowest at their levels (PinkBlur runs
# at 2.5 up to level 19, Green at 2.7 up to level 23), so the pace, and with
# it the tap windows, tightens a step at a time.
MARKER_DEBUTS = {16: "PinkBlur", 18: "Green", 20: "CamSam", 22: "Orange", 24: "BlueBlur", 26: "Blue",
                 31: "Violet", 35: "Pink"}

# What each marker arms for the taps after it: the forward view turn, the
# reverse one, or the close-up ("Blue" only recolours in the first three
# levels).
FORWARD = {"Pink", "Violet", "CamSam", "PinkBlur"}
REVERSE = {"Orange", "BlueBlur", "Blue"}

# Pacing: marker -> rows (first level index, last index or None, speed).
PACE = {
    "Green": [(2, 2, 2.5), (9, 22, 2.7), (23, None, 3.1)],
    "Orange": [(3, 3, 2.2), (10, 16, 2.5), (17, None, 3.0)],
    "CamSam": [(11, 15, 2.6), (16, None, 3.0)],
    "PinkBlur": [(4, 4, 2.2), (12, 18, 2.5), (19, None, 3.0)],
    "BlueBlur": [(1, 1, 2.0), (7, 7, 2.2), (14, 20, 2.5), (21, None, 3.0)],
    "Blue": [(8, 21, 2.3), (22, None, 3.0)],
}


# The curve a player feels: the share of attempts in which a practised
# player (the game's human model at its "regular" skill, whose numbers these
# mirror: src/app/autoplay/HumanModel.h) takes every diamond, falling
# steadily from level 1 to the last. 45 % at the end is hard but fair: every
# other attempt at the last level is a perfect one for that player, and a
# perfect run is always within reach of a good one.
CURVE_FIRST = 99.0
CURVE_LAST = 45.0
REGULAR_LEAD_MS = 35.0
REGULAR_SPREAD_MS = 38.0
FRAME_MS = 1000.0 / 60.0


def curve_target(n):
    """Percent of the regular player's attempts at level n with every diamond."""
    return CURVE_FIRST - (CURVE_FIRST - CURVE_LAST) * (n - 1) / (LAST_LEVEL - 1)


def diamond_lane_chance(speed, shift=0.0):
    """The regular player's chance of keeping the diamonds of a lane that a
    turn starts, at `speed`. A turn taken early leaves the runner off the new
    lane's centre, and half a tile off it passes its diamonds by: the diamond
    window of such a turn runs from 9 frames before the bot's tap to 7 after
    at 2.2 units/s and from 6 before to 5 after at 3.0 (the validator
    measures them; this line through the two is what the builder plans by).
    A diamond `shift` off the centre, the way the runner came into the
    corner, is lost by a turn that much later."""
    early = -9 + (speed - 2.2) * 3 / 0.8 + shift / (speed / 60.0)
    late = 7 - (speed - 2.2) * 2 / 0.8
    lead = REGULAR_LEAD_MS / FRAME_MS
    sd = REGULAR_SPREAD_MS / FRAME_MS

    def cdf(frames):
        return 0.5 * math.erfc(-(frames + lead) / (sd * math.sqrt(2)))
    return cdf(late + 0.5) - cdf(early - 0.5)


# What the validator measured, per level, read back here so the next build
# lands on the curves: written by --calibrate, how much harder a lane's
# diamonds proved than planned (the ratio of the measured to the planned
# log-chance) and how the play time came out against the plan's; written by
# --fit-lanes, the lanes chosen from their measured costs, which the build
# takes over the plan while the level keeps its number of lanes. Missing
# levels plan with 1 and choose their lanes by the plan.
CALIBRATION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "level_curve.json")


def read_calibration():
    """Per level: (lane scale, every-diamond target in percent, play-time
    ratio: measured seconds over the planned ones, and the lanes chosen from
    measured costs: one of ".", "d", "D" per lane a turn starts, or "")."""
    import json
    try:
        with open(CALIBRATION) as f:
            return {int(k): (float(v["scale"]), float(v["target"]), float(v["time"]), v.get("lanes", ""))
                    for k, v in json.load(f).items()}
    except FileNotFoundError:
        return {}


def write_calibration(entries):
    import json
    with open(CALIBRATION, "w") as f:
        json.dump({str(n): dict(zip(("scale", "target", "time", "lanes"), entries[n])) for n in sorted(entries)},
                  f, indent=1)
        f.write("\n")


CALIBRATED = read_calibration()
# A level may be at most this many points harder (for the regular player,
# every diamond) than any of the five after it.
STEP_MARGIN = 3.0


# The tap rate a player feels climb: taps per second of play, from the
# first level's few corners on long straights to a corner or a pad every
# second near the end. It rises fastest early, where each chapter brings
# something new, and keeps climbing to the last level. Each level is laid
# as close to it as its motif allows (at least this rate, padded down to it
# with straight tiles where the motif would ask for more).
RATE_FIRST = 0.33
RATE_LAST = 0.85


# What a player feels as a drop: a level under this share of the fastest of
# the ten before it (tests/content/LevelCurveTest.cpp holds the levels to it).
RATE_FLOOR = 0.9


def rate_target(n):
    """Taps per second of play at level n."""
    return RATE_FIRST + (RATE_LAST - RATE_FIRST) * ((n - 1) / (LAST_LEVEL - 1)) ** 0.65


# Where the plan's play time runs long: a turn is taken before the arrow's
# centre, so each corner cuts this much off the path, and the run is timed
# from the start block to the finish, which leaves out about this much.
CORNER_CUT = 0.18          # tiles per corner
TIMED_SHORT = 0.8          # seconds


def paced_speed(marker, index):
    for first, last, speed in PACE.get(marker, []):
        if index >= first and (last is None or index <= last):
            return speed
    return None


def chapter_of(n):
    for c in CHAPTERS:
        if c[0] <= n <= c[1]:
            return c
    raise LevelError("level %d is in no chapter" % n)


def target_seconds(n):
    """Play time of level n (see above)."""
    prev = 0
    for j, t in enumerate(THRESHOLDS):
        if n <= t:
            return (80.0 + 4 * j) / (t - prev)
        prev = t
    return 30.0 + 30.0 * (n - THRESHOLDS[-1] - 1) / (LAST_LEVEL - THRESHOLDS[-1] - 1)


class LevelBuilder:
    """Writes one level's moves, keeping the rules of the move language: a
    corner that turns back the way the last one came keeps two tiles of
    straight after it (so the corridors keep a tile apart), and the path
    steers back toward the middle of the world when it has drifted."""

    def __init__(self, n, world_x, tightness=0):
        self.n = n
        self.index = n - 1
        chapter = chapter_of(n)
        self.first, self.chapter_last, self.title, motifs, self.things = chapter
        self.motif = motifs[(n - self.first) % len(motifs)]
        self.moves = []
        self.x = world_x
        self.last_side = None
        self.tiles = 0
        self.seconds = 0.0
        self.speed = 2.2          # the runner's own speed when it spawns
        self.rush = False         # after a Violet marker: no jumps, no Pink before it
        self.armed = set()        # view turns armed by taps since the last jump
        self.turning = None       # what the last marker arms: FORWARD, REVERSE or None
        self.markers = []
        self.step = 0
        self.jumps_laid = 0
        self.dry_bars = 0
        # Diamonds on a lane a turn starts are kept only by a turn timed well
        # enough (see diamond_lane_chance); the lanes that carry them are
        # chosen so that the chance of keeping them all follows the curve
        # over the level's length. The first lane, before any turn, always
        # carries them.
        self.lane_diamonds = "d"
        self.log_chance = 0.0                     # planned, so far
        self.log_target = math.log(CALIBRATED.get(n, (1.0, curve_target(n)))[1] / 100.0)
        self.lanes_bare = 0                       # lanes a turn starts that carry no diamond
        self.since_corner = None                  # tiles heading up since the last corner
        self.corners_laid = 0
        # Where on the curve: 0 at level 1, 1 at the last. The first two
        # levels of a chapter stay a notch easier, so its new element has
        # room to be learnt.
        p = (n - 1) / (LAST_LEVEL - 1)
        relief = 1 if n - self.first < 2 and n > 5 else 0
        # A tighter build of the same motif (shorter straights and side
        # corridors, narrower sweeps) where its own would ask for fewer taps
        # a second than the level's place on the rate curve.
        self.tightness = tightness
        self.straight = max(1, round(4 - 3.2 * p ** 0.6) + relief - tightness)   # tiles between corners
        self.side = max(1, round(3 - 2.4 * p ** 0.7) + relief - tightness)       # tiles of a side corridor
        self.sweep = max(1, 3 - tightness)                                        # a snake's extra width
        self.diamond_every = 2
        self.taps = 0
        self.cut = 0.0                     # seconds the corners cut off the plan
        cal = CALIBRATED.get(n, (1.0, 0, 1.0, ""))
        self.time_ratio = cal[2]
        # Lanes chosen from what each choice measured (--fit-lanes); the
        # plan below chooses where there are none, or where the level has
        # since changed its number of lanes.
        self.fitted = cal[3]
        self.forced = None
        self.lanes = []
        self.rate_goal = rate_target(n)

    # -- bookkeeping --------------------------------------------------------
    def add(self, move, tiles=0):
        self.moves.append(move)
        self.tiles += tiles
        if move.startswith("arrow"):
            self.since_corner = 0 if move == "arrow up" else None
        elif self.since_corner is not None:
            self.since_corner += tiles
        for _ in range(tiles):
            self.seconds += 1.0 / self.speed
            if self.rush:
                # The rush eases the speed toward 3.2 (about 20 s to close 63 %).
                self.speed += (3.2 - self.speed) * 0.05 / self.speed

    def pattern(self, count, diamonds=True):
        out = []
        for i in range(count):
            self.step += 1
            out.append(self.lane_diamonds if diamonds and self.lane_diamonds and self.step % self.diamond_every == 0
                       else ".")
        return "".join(out)

    def start_lane(self):
        """A turn starts a new lane: it carries diamonds when the level's
        plan has room for the chance of losing them."""
        budget = target_seconds(self.n)
        due = self.log_target * min(1.0, self.seconds / budget)
        scale = CALIBRATED.get(self.n, (1.0, 0))[0]
        # None, diamonds on the lane's centre, or set off it: whichever leaves
        # the plan nearest the curve.
        choices = [("", 0.0), ("d", math.log(diamond_lane_chance(self.speed)) * scale),
                   ("D", math.log(diamond_lane_chance(self.speed, DIAMOND_SHIFT)) * scale)]
        kind, cost = min(choices, key=lambda c: abs(self.log_chance + c[1] - due))
        if FORCED_LANES is not None:
            kind = FORCED_LANES
        elif self.forced is not None:
            kind = self.forced[len(self.lanes)]
        self.lanes.append(kind)
        self.lane_diamonds = kind
        self.lanes_bare += kind != "D"
        if kind:
            self.log_chance += cost
            self.step = self.diamond_every - 1  # the lane's first tile carries one

    def up(self, count, diamonds=True):
        if count > 0:
            self.add("up " + self.pattern(count, diamonds), count)

    def away_side(self):
        """The side that brings the path back toward x = 0."""
        if self.x > 2:
            return "left"
        if self.x < -2:
            return "right"
        return "right" if self.last_side == "left" else "left"

    def tap(self):
        self.taps += 1
        self.cut += CORNER_CUT / self.speed
        if self.turning:
            self.armed.add(self.turning)

    def timed_seconds(self, end=0.0):
        """Play time so far as the validator would time it, with `end`
        planned seconds still to come."""
        return (self.seconds + end - self.cut - TIMED_SHORT) * self.time_ratio

    def rate(self):
        """Taps per second of the level as laid so far."""
        return self.taps / max(1e-6, self.timed_seconds())

    def straight_for_rate(self, tiles):
        """A straight of at least `tiles`, longer where the taps laid so far
        would come faster than the level's goal: as long as brings the time
        to those taps at that rate, counting the run-in to the finish
        (7 tiles) still to come."""
        short = self.taps / self.rate_goal - self.timed_seconds((tiles + 7) / self.speed)
        return tiles + max(0, math.ceil(short / self.time_ratio * self.speed - 0.5))

    def corner(self, side, width, after, jump_on_side=False):
        if side == self.last_side:
            after = max(1, after)
        else:
            after = max(2, after)
        # A corner back the way the last one came needs two tiles of
        # straight since that one, or the corridors would touch.
        if self.last_side and side != self.last_side and self.since_corner is not None and self.since_corner < 2:
            self.up(2 - self.since_corner)
        # Crates need no tap: in their chapter a crate on the tile before
        # each corner marks the turn coming, and later one corner in three.
        # It takes the place of the approach's last plain tile, so the
        # level keeps its length (the runner has knocked the crate away
        # before the arrow comes into its cast).
        self.corners_laid += 1
        if "hard" in self.things and ("mixed" not in self.things or self.corners_laid % 3 == 0):
            last = self.moves[-1] if self.moves else ""
            if last.startswith("up ") and len(last) > 4 and set(last[3:]) <= {".", "d", "D"}:
                self.moves[-1] = "up " + last[3:-1]
                self.tiles -= 1
            self.hard()
        self.add("arrow " + side, 1)
        self.tap()
        self.start_lane()
        if jump_on_side:
            self.add("%s %s" % (side, self.pattern(2, False)), 2)
            self.jump_pad(side)
            landing = self.straight_for_rate(3)
            self.add("%s %s" % (side, self.pattern(landing)), landing)
            width = 2 + 2 + landing
        else:
            self.add("%s %s" % (side, self.pattern(width)), width)
        self.add("arrow up", 1)
        self.tap()
        self.start_lane()
        self.up(self.straight_for_rate(after))
        self.x += (width + 1) * (1 if side == "right" else -1)
        self.last_side = side

    def jump_pad(self, heading="up"):
        """A pad, the pit and the landing (the pit's diamond from the "air"
        chapter on). The pad needs two straight tiles after a corner: every
        corner here ends in at least that many."""
        self.add("jump", 1)
        self.jumps_laid += 1
        self.taps += 1
        # The pit's diamond is taken in the air by a runner on its lane's
        # centre as on the ground: past the chapter that brings it in, only
        # lanes chosen to carry diamonds hold one.
        self.add("gap d" if "air" in self.things and (self.n <= 15 or self.lane_diamonds) else "gap", 1)
        self.armed.clear()  # a jump lowers both view turns
        if heading == "up":
            self.up(self.straight_for_rate(3))

    def jump(self):
        if "jumps" not in self.things or self.rush:
            # No pad here: a straight in its place, shorter in a tighter build.
            self.up(max(0, 2 - self.tightness))
            return
        if self.moves and not self.moves[-1].startswith("up"):
            self.up(2)
        self.jump_pad()

    def marker(self, name):
        turning = "fwd" if name in FORWARD else "rev" if name in REVERSE and not (
            name == "Blue" and self.index < 3) else None
        # The other view turn still armed would swing the view the long way
        # round: a jump first lowers it.
        if turning and self.armed - {turning}:
            self.jump()
            if self.armed - {turning}:
                raise LevelError("Level%d: no jump to part the view turns before %s" % (self.n, name))
        if name == "Pink" and "violet" in self.things and not self.rush and self.n >= 31:
            raise LevelError("Level%d: Pink before the rush would keep it from speeding up" % self.n)
        self.add("marker " + name, 1)
        self.markers.append(name)
        self.turning = turning
        if name == "Violet":
            self.rush = True
            self.speed = 2.2
        elif name == "Pink":
            self.speed = 2.6
        else:
            s = paced_speed(name, self.index)
            if s:
                self.speed = s

    def hard(self):
        self.add("hard", 1)

    # -- motifs -------------------------------------------------------------
    def bar(self):
        """One bar of the level's motif; the builder repeats bars until the
        level is long enough."""
        m = self.motif
        jumps_before = self.jumps_laid
        if m == "mixed":
            m = ["zigzag", "comb", "stairs", "rain", "crates", "hop", "switchback"][self.bars % 7]
        s, w = self.straight, self.side
        if m == "steps":            # long straights, one corner at a time
            self.corner(self.away_side(), w + 1, s + 2)
        elif m == "zigzag":         # left, right, left: even corners
            self.corner(self.away_side(), w, s)
        elif m == "stairs":         # three steps to one side, then back
            side = self.away_side()
            for _ in range(3):
                self.corner(side, max(1, w - 1), max(1, s - 1))
            self.up(1)
        elif m == "snake":          # wide sweeps across
            self.corner(self.away_side(), w + self.sweep, 2)
        elif m == "switchback":     # the tightest turns back and forth: two
            # tiles across, as one would let a saw past the corner come
            # within reach of a runner that turned early
            self.corner(self.away_side(), 2, 2)
        elif m == "hop":            # a corner, a jump
            self.corner(self.away_side(), w, max(2, s))
            self.jump()
        elif m == "ladder":         # jump after jump on a straight
            self.jump()
            self.jump()
            self.corner(self.away_side(), w, max(2, s))
        elif m == "comb":           # a jump on a side corridor
            if "jumps" in self.things and not self.rush:
                self.corner(self.away_side(), 0, max(2, s), jump_on_side=True)
            else:
                self.corner(self.away_side(), w, s)
        elif m == "rain":           # diamonds on the ground and in the air
            self.up(max(0, 2 - self.tightness))
            self.jump()
            self.corner(self.away_side(), w + 1, max(2, s))
        elif m == "rush":           # short corners at a rising pace
            self.corner(self.away_side(), w, max(2, s - 1))
            self.corner(self.away_side(), w, max(2, s - 1))
        elif m == "crates":         # crates to run through between corners
            if "hard" in self.things:
                self.up(1 if self.tightness < 2 else 0)
                self.hard()
                self.up(1 if self.tightness < 1 else 0)
            self.corner(self.away_side(), w, max(2, s))
        else:
            raise LevelError("Level%d: unknown motif %r" % (self.n, m))
        # A jump takes five tiles for its one tap: the tightest builds of the
        # motifs with jumps add a corner to each bar that has one, or more.
        if self.jumps_laid > jumps_before:
            for _ in range(self.tightness - 2):
                self.corner(self.away_side(), w, max(2, s))
        self.bars += 1
        # Past the motifs' own jumps, the chapters with jumps keep one in
        # every few bars (every other bar in the chapters that bring them in,
        # so each of their levels has its jumps).
        if "jumps" in self.things and not self.rush:
            every = 2 if self.n <= 15 else 3
            if self.jumps_laid == jumps_before:
                self.dry_bars += 1
                if self.dry_bars >= every:
                    self.jump()
                    self.dry_bars = 0
            else:
                self.dry_bars = 0

    # -- the whole level ----------------------------------------------------
    def markers_for_level(self):
        """The marker a level opens with (it sets the level's pace) and the
        ones that switch the scheme later in the level."""
        if "markers" not in self.things:
            return None, []
        known = [m for lvl, m in sorted(MARKER_DEBUTS.items()) if lvl <= self.n]
        new = MARKER_DEBUTS.get(self.n) or MARKER_DEBUTS.get(self.n - 1)
        plain = [m for m in known if m not in ("Violet", "Pink")]
        opener = new if new in plain else plain[(self.n * 5) % len(plain)]
        later = []
        if self.n >= 19:
            later.append(plain[(self.n * 3 + 1) % len(plain)])
        if self.n >= 40:
            later.append(plain[(self.n * 7 + 2) % len(plain)])
        if "violet" in self.things and (self.n <= 45 or self.motif == "rush" or self.n % 3 == 0):
            later.append("Violet")
            if "Pink" in known and self.n % 2 == 1:
                later.append("Pink")
        later = [m for i, m in enumerate(later) if m != opener and m not in later[:i]]
        return opener, later

    def build(self):
        self.bars = 0
        budget = target_seconds(self.n)
        self.add("start", 1)
        self.up(3, diamonds=False)
        opener, later = self.markers_for_level()
        if opener:
            self.marker(opener)
        self.up(2)
        # Room for the end: the level string, the finish and what follows it.
        end_seconds = 7 / 2.6
        slots = len(later)
        done_markers = 0
        while True:
            left = budget - end_seconds - self.seconds
            # Two bars at least, or one that has brought the chapter's jump
            # in: a bar padded to the level's tap rate can be long.
            if left <= 0 and (self.bars >= 2 or self.bars == 1 and ("jumps" not in self.things or self.jumps_laid)):
                break
            # Later markers are spread over the level; the rush and the
            # slow-down after it come last.
            if done_markers < slots and self.seconds >= (budget - end_seconds) * (done_markers + 1) / (slots + 1):
                self.marker(later[done_markers])
                self.up(1)
                done_markers += 1
            self.bar()
            if self.bars > 400:
                raise LevelError("Level%d does not reach its length" % self.n)
        while done_markers < slots:
            self.marker(later[done_markers])
            self.up(1)
            done_markers += 1
            self.corner(self.away_side(), self.side, max(2, self.straight))
        self.up(2)
        if self.n < LAST_LEVEL:
            self.add("levelstring Level %d" % (self.n + 1), 1)
        self.up(3, diamonds=False)
        self.add("finish", 1)
        if self.n in SWAP_LEVELS:
            self.add("unlock", 1)
            self.add("up 1", 1)
        if self.n == LAST_LEVEL:
            self.add("up 3", 3)
            self.add("stop", 1)
            self.add("up 1", 1)
        return "\n".join(self.moves) + "\n"


# How close to its rate goal a level's own motif must come before a tighter
# build of it is tried, and how far past its play time a build may run (its
# last bar ends it).
RATE_SLACK = 0.97
TIGHTEST = 5
LENGTH_SLACK = 1.35


# Every lane the same ("", "d" or "D"): the builds whose tap windows measure
# what each choice costs in each lane (--fit-lanes).
FORCED_LANES = None


def plan_levels():
    """(name, move text, builder) of every level, chained from x = 0. Each
    level is its motif in the loosest build that reaches its rate goal, with
    the lanes fitted to its place on the curve where they are known."""
    out = []
    x = 0
    for n in range(1, LAST_LEVEL + 1):
        best = None
        budget = target_seconds(n) * LENGTH_SLACK

        def better(b, than):
            # Within its length first, then the faster, then the shorter.
            key = lambda b: (b.seconds <= budget, min(b.rate(), RATE_SLACK * b.rate_goal), -b.seconds)  # noqa: E731
            return than is None or key(b) > key(than[1])
        for tightness in range(TIGHTEST + 1):
            b = LevelBuilder(n, x, tightness)
            try:
                text = b.build()
            except LevelError:
                if tightness == 0:
                    raise
                continue
            if better(b, best):
                best = (text, b)
            if b.rate() >= RATE_SLACK * b.rate_goal and b.seconds <= budget:
                break
        text, b = best
        if FORCED_LANES is None and b.fitted and len(b.fitted) == len(b.lanes):
            b = LevelBuilder(n, x, b.tightness)
            b.forced = [c.replace(".", "") for c in b.fitted]
            text = b.build()
        out.append(("Level%d" % n, text, b))
        x = b.x
    return out


PLANNED = plan_levels()
LEVELS = [(name, text) for name, text, _ in PLANNED]


# ---------------------------------------------------------------------------
# Laying out a level.
# ---------------------------------------------------------------------------

def parse_moves(text):
    """(line number, words) for each move of a level text."""
    moves = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("#", 1)[0]
        for part in line.split(","):
            words = part.split()
            if words:
                moves.append((number, words))
    return moves


class Layout:
    """The tiles of one level on the grid, in path order. Cell (0, 0) is the
    start block; the level's root sits there."""

    def __init__(self, name):
        self.name = name
        self.cells = {}       # (x, y) -> (kind, path index)
        self.pieces = []      # children of "Path", in path order
        self.diamonds = []    # (x, y)
        self.markers = []     # marker tags, in path order
        self.cursor = (0, 0)
        self.heading = "up"
        self.came = None      # the heading into the last corner
        self.index = 0
        self.straight = 0     # tiles laid since the last change of heading
        self.since_gap = None  # tiles laid since the last pit
        self.corners = 0
        self.jumps = 0
        self.path_tiles = 0
        self.finish = None
        self.level_strings = []
        self.unlocks = []
        self.stop = None

    def fail(self, where, message):
        raise LevelError("%s, line %d (%s): %s" % (self.name, where[0], " ".join(where[1]), message))

    def occupy(self, where, cell, kind):
        if cell in self.cells:
            self.fail(where, "tile %r is already taken by %s" % (cell, self.cells[cell][0]))
        self.cells[cell] = (kind, self.index)

    def place(self, template, cell, rotation=None, extra=None):
        piece = {"template": "Prefabs/Blocks/" + template, "position": [cell[0], cell[1]]}
        if rotation:
            piece["rotation"] = rotation
        if extra:
            piece.update(extra)
        self.pieces.append(piece)

    def advance(self):
        dx, dy = HEADINGS[self.heading]
        self.cursor = (self.cursor[0] + dx, self.cursor[1] + dy)
        self.index += 1
        self.straight += 1
        if self.since_gap is not None:
            self.since_gap += 1

    def ground(self, where, diamond=False, shifted=False):
        self.occupy(where, self.cursor, "ground")
        self.place("Ground", self.cursor, ANGLE[self.heading])
        if shifted:
            if self.came is None:
                self.fail(where, "\"D\" needs a corner before it")
            dx, dy = HEADINGS[self.came]
            self.diamonds.append((round(self.cursor[0] + dx * DIAMOND_SHIFT, 3),
                                  round(self.cursor[1] + dy * DIAMOND_SHIFT, 3)))
        elif diamond:
            self.diamonds.append(self.cursor)
        self.path_tiles += 1
        self.advance()

    def need_room_for_tap(self, where, what):
        if self.since_gap is not None and self.since_gap < MIN_AFTER_GAP:
            self.fail(where, "%s only %d tile(s) after a pit; the landing needs %d"
                      % (what, self.since_gap, MIN_AFTER_GAP))


def lay_out(name, text):
    lay = Layout(name)
    moves = parse_moves(text)
    if not moves or moves[0][1] != ["start"]:
        raise LevelError("%s: the first move must be \"start\"" % name)
    expect_gap = False
    for i, where in enumerate(moves):
        words = where[1]
        verb, args = words[0], words[1:]
        if expect_gap and verb != "gap":
            lay.fail(where, "a jump pad must be followed by a gap")
        if lay.stop is not None:
            if verb not in HEADINGS:
                lay.fail(where, "only ground may follow the stop marker")
        elif lay.finish is not None and verb not in HEADINGS and verb not in ("stop", "unlock"):
            lay.fail(where, "only ground, an unlock tile and the stop marker may follow the finish")

        if verb == "start":
            if i != 0:
                lay.fail(where, "a level has one start block, first")
            lay.occupy(where, lay.cursor, "start")
            lay.place("Start", lay.cursor)
            lay.path_tiles += 1
            lay.advance()
        elif verb in HEADINGS:
            if verb != lay.heading:
                lay.fail(where, "the runner heads %s here; turn with an arrow first" % lay.heading)
            if len(args) > 1:
                lay.fail(where, "expected a count or a pattern of . and d")
            arg = args[0] if args else "1"
            if arg.isdigit():
                pattern = "." * int(arg)
            elif arg and set(arg) <= {".", "d", "D"}:
                pattern = arg
            else:
                lay.fail(where, "expected a count or a pattern of . and d, got %r" % arg)
            if not pattern:
                lay.fail(where, "lays no tiles")
            for ch in pattern:
                lay.ground(where, ch == "d", ch == "D")
        elif verb == "arrow":
            if len(args) != 1 or args[0] not in HEADINGS:
                lay.fail(where, "expected arrow up, left or right")
            turn = args[0]
            if turn == lay.heading:
                lay.fail(where, "the runner already heads %s" % turn)
            if lay.heading == "up" and turn == "up" or lay.heading != "up" and turn != "up":
                lay.fail(where, "from %s the runner can only turn %s"
                         % (lay.heading, "left or right" if lay.heading == "up" else "up"))
            if lay.corners and lay.straight < MIN_AFTER_CORNER:
                lay.fail(where, "corners need %d straight tile(s) between them" % MIN_AFTER_CORNER)
            lay.need_room_for_tap(where, "a corner")
            corner = lay.cursor
            lay.occupy(where, corner, "arrow")
            lay.place(ARROW_TEMPLATE[turn], corner)
            dx, dy = HEADINGS[lay.heading]
            wall = (corner[0] + dx, corner[1] + dy)
            lay.occupy(where, wall, "saw")
            lay.place("Saw", wall, ANGLE[lay.heading])
            lay.corners += 1
            lay.path_tiles += 1
            lay.came = lay.heading
            lay.heading = turn
            lay.straight = -1  # the corner tile itself is not straight
            lay.advance()
        elif verb == "jump":
            if args:
                lay.fail(where, "jump takes no arguments")
            if lay.straight < MIN_BEFORE_JUMP and lay.corners:
                lay.fail(where, "a jump pad needs %d straight tiles after a corner" % MIN_BEFORE_JUMP)
            lay.need_room_for_tap(where, "a jump pad")
            lay.occupy(where, lay.cursor, "jump")
            lay.place("Jump", lay.cursor, ANGLE[lay.heading])
            lay.jumps += 1
            lay.path_tiles += 1
            lay.advance()
            expect_gap = True
        elif verb == "gap":
            if not expect_gap:
                lay.fail(where, "a gap must come right after a jump pad")
            if args not in ([], ["d"]):
                lay.fail(where, "expected gap or gap d")
            lay.occupy(where, lay.cursor, "pit")
            lay.place("Spikes", lay.cursor, ANGLE[lay.heading])
            if args == ["d"]:
                lay.diamonds.append(lay.cursor)
            lay.path_tiles += 1
            lay.advance()
            lay.since_gap = 0
            expect_gap = False
        elif verb == "marker":
            if len(args) != 1 or args[0] not in MARKER_NAMES:
                lay.fail(where, "expected one of the markers %s" % ", ".join(MARKER_NAMES))
            lay.place("Marker" + args[0], lay.cursor)
            lay.markers.append(args[0])
            lay.ground(where)
        elif verb == "hard":
            lay.place("Hard", lay.cursor)
            lay.ground(where)
        elif verb == "levelstring":
            if len(args) != 2 or not args[1].isdigit():
                lay.fail(where, "expected levelstring NAME N")
            lay.place("LevelString", lay.cursor, ANGLE[lay.heading],
                      {"components": [{"type": "LevelString", "levelName": args[0], "number": int(args[1])}]})
            lay.level_strings.append((args[0] + args[1], lay.cursor))
            lay.ground(where)
        elif verb == "finish":
            if lay.heading != "up":
                lay.fail(where, "the finish must lie on an up heading (the finish glide centres x)")
            if lay.finish is not None:
                lay.fail(where, "a level has one finish")
            lay.occupy(where, lay.cursor, "finish")
            lay.finish = lay.cursor
            lay.place("Finish", lay.cursor)
            lay.path_tiles += 1
            lay.advance()
        elif verb == "unlock":
            if lay.finish is None:
                lay.fail(where, "the unlock tile belongs after the finish")
            lay.unlocks.append(lay.cursor)
            lay.place("UnLock", lay.cursor)
            lay.ground(where)
        elif verb == "stop":
            if lay.finish is None:
                lay.fail(where, "the stop marker belongs after the finish")
            lay.stop = lay.cursor
            lay.place("Stop", lay.cursor)
            lay.ground(where)
        else:
            lay.fail(where, "unknown move %r" % verb)
    if expect_gap:
        raise LevelError("%s: the last jump pad has no gap after it" % name)
    if lay.finish is None:
        raise LevelError("%s: the level has no finish" % name)
    return lay


def check_clearance(cells, what):
    """Cells far apart along the path must keep one empty tile between them.
    `cells` maps (x, y) to (kind, path index)."""
    for a, (ka, ia) in sorted(cells.items(), key=lambda kv: kv[1][1]):
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                b = (a[0] + dx, a[1] + dy)
                if b not in cells:
                    continue
                kb, ib = cells[b]
                if ib - ia > NEAR_IN_PATH:
                    raise LevelError("%s: %s at %r and %s at %r are neighbours but %d tiles apart along the path"
                                     % (what, ka, a, kb, b, ib - ia))


# ---------------------------------------------------------------------------
# Templates.
# ---------------------------------------------------------------------------

def sprite_renderer(sprite, order, color=None):
    c = {"type": "SpriteRenderer", "sprite": "Sprites/" + sprite, "sortingOrder": order}
    if color:
        c["color"] = color
    return c


def box_collider(size, trigger=True):
    return {"type": "BoxCollider2D", "size": size, "isTrigger": trigger}


def block_templates():
    t = {}
    t["Ground"] = {"name": "Ground", "layer": "Ground",
                   "components": [sprite_renderer("Ground", ORDER["tile"]), box_collider([1, 1])]}
    for heading in ("up", "left", "right"):
        name = ARROW_TEMPLATE[heading]
        # The arrow is drawn pointing up; the block's own rotation points it.
        t[name] = {"name": name, "tag": ARROW_TAG[heading], "layer": "Number", "rotation": ANGLE[heading],
                   "components": [sprite_renderer("Arrow", ORDER["block"]), box_collider(ARROW_BAR)]}
    t["Jump"] = {"name": "Jump", "tag": "Jump", "layer": "Jump",
                 "components": [sprite_renderer("JumpPad", ORDER["block"]), box_collider(JUMP_BOX)]}
    # Hazards are solid: a jumping runner (solid too) passes over them.
    t["Saw"] = {"name": "Dead", "layer": "Hazard",
                "components": [sprite_renderer("Saw", ORDER["hazard"]), box_collider(HAZARD_BOX, False)]}
    t["Spikes"] = {"name": "Dead", "layer": "Hazard",
                   "components": [sprite_renderer("Spikes", ORDER["hazard"]), box_collider(HAZARD_BOX, False)]}
    # Start and finish are path tiles too (a tap over them is a tap over
    # ground), and wide, so a runner that turned early still meets them.
    t["Start"] = {"name": "Start", "tag": "LevelUp", "layer": "Ground",
                  "components": [sprite_renderer("StartBlock", ORDER["block"]),
                                 box_collider([WIDE_TRIGGER, 1])]}
    t["Finish"] = {"name": "VeDich", "layer": "Ground",
                   "components": [sprite_renderer("Finish", ORDER["block"]),
                                  box_collider([WIDE_TRIGGER, 1])]}
    t["Diamond"] = {"name": "Diamond", "layer": "Diamond",
                    "components": [sprite_renderer("Diamond", ORDER["diamond"]),
                                   {"type": "CircleCollider2D", "radius": DIAMOND_RADIUS, "isTrigger": True}]}
    for m in MARKER_NAMES:
        t["Marker" + m] = {"name": "Marker" + m, "tag": m, "layer": "Marker",
                           "components": [sprite_renderer("Marker" + m, ORDER["marker"]),
                                          {"type": "CircleCollider2D", "radius": MARKER_RADIUS, "isTrigger": True}]}
    t["Hard"] = {"name": "Crate", "tag": "Hard", "layer": "Marker",
                 "components": [sprite_renderer("Crate", ORDER["marker"]), box_collider([0.7, 0.7])]}
    t["Stop"] = {"name": "Stop", "tag": "Stop", "layer": "Marker",
                 "components": [sprite_renderer("Stop", ORDER["marker"]), box_collider([0.7, 0.7])]}
    # Where a newly available character is swapped in. Thin along the lane,
    # so the runner leaves it well before it meets the next start block.
    t["UnLock"] = {"name": "UnLock", "tag": "UnLock", "layer": "Marker",
                   "components": [box_collider([2.4, 0.4])]}
    # Invisible; wide across the lane so an off-centre runner passes it too.
    t["LevelString"] = {"name": "LevelString", "layer": "Marker",
                        "components": [box_collider([2.4, 0.4]),
                                       {"type": "LevelString", "levelName": "Level", "number": 0}]}
    return t


def level_template(lay):
    return {
        "name": lay.name,
        "tag": "Level",
        "components": [{"type": "LevelInfo", "World": "Level1", "Hello": lay.name}],
        "children": [
            {"name": "Path", "children": lay.pieces},
            {"name": "Diamond", "children": [{"template": "Prefabs/Blocks/Diamond", "position": [x, y]}
                                             for (x, y) in lay.diamonds]},
        ],
    }


def level_data(name, origin):
    return {"Name": name,
            "ObjectsToSpawn": [{"PrefabType": name, "PosX": origin[0], "PosY": origin[1], "PosZ": 0}]}


# ---------------------------------------------------------------------------
# Animation.
# ---------------------------------------------------------------------------

def keys(fn, length, steps):
    """Keys of fn(u), u in [0, 1], sampled evenly over `length` seconds."""
    out = []
    for i in range(steps + 1):
        u = i / steps
        v = fn(u)
        out.append([round(u * length, 4), [round(c, 4) for c in v] if isinstance(v, (list, tuple)) else round(v, 4)])
    return out


def smooth(u):
    return u * u * (3 - 2 * u)


def track(target, prop, k):
    return {"target": target, "property": prop, "keys": k}


REST_SHADOW = [0.04, -0.05, 0]


def runner_controller():
    """Runner: Run (a small bob) and RunFast while "Change" is set, Turn and
    TurnFast (a squash, played by name on a turn tap), and four jumps that
    lift the body toward the camera: it grows to about 1.5 and back while
    its shadow shrinks and falls behind."""
    def rest_shadow(length):
        return [track("Shadow", "localScale", [[0, [1, 1, 1]], [length, [1, 1, 1]]]),
                track("Shadow", "localPosition", [[0, REST_SHADOW], [length, REST_SHADOW]])]

    def run(length, squash):
        return {"length": length, "tracks": [
            track("Body", "localScale", [[0, [1, 1, 1]], [length / 2, [1 + squash, 1 - squash, 1]],
                                         [length, [1, 1, 1]]]),
            track("Body", "localPosition", [[0, [0, 0, 0]], [length / 2, [0, 0.015, 0]], [length, [0, 0, 0]]]),
        ] + rest_shadow(length)}

    def turn(length):
        return {"length": length, "tracks": [
            track("Body", "localScale", [[0, [1.2, 0.84, 1]], [length * 0.5, [0.94, 1.07, 1]],
                                         [length, [1, 1, 1]]]),
            track("Body", "localPosition", [[0, [0, 0, 0]], [length, [0, 0, 0]]]),
        ] + rest_shadow(length)}

    def lift(u):
        return math.sin(math.pi * u)

    def jump(variant, length):
        steps = 12
        scale = lambda u: [1 + 0.5 * lift(u)] * 2 + [1]  # noqa: E731
        if variant == 3:
            # Stretch on take-off, squash on landing.
            def scale(u):
                s = 1 + 0.5 * lift(u)
                k = 0.12 * (math.sin(math.pi * min(1.0, u / 0.25)) if u < 0.25 else 0.0)
                k -= 0.12 * (math.sin(math.pi * (u - 0.8) / 0.2) if u > 0.8 else 0.0)
                return [s * (1 - k), s * (1 + k), 1]
        tracks = [
            track("Body", "localScale", keys(scale, length, steps)),
            track("Body", "localPosition", [[0, [0, 0, 0]], [length, [0, 0, 0]]]),
            track("Shadow", "localScale", keys(lambda u: [1 - 0.3 * lift(u)] * 2 + [1], length, steps)),
            track("Shadow", "localPosition", keys(lambda u: [REST_SHADOW[0] + 0.14 * lift(u),
                                                             REST_SHADOW[1] - 0.2 * lift(u), 0],
                                                  length, steps)),
        ]
        if variant == 2:
            # A full spin in the air.
            tracks.append(track("Body", "localEulerAngles.z", keys(lambda u: 360 * smooth(u), length, steps)))
        elif variant == 4:
            # A wobble, side to side twice.
            tracks.append(track("Body", "localEulerAngles.z",
                                keys(lambda u: 16 * math.sin(2 * math.pi * 2 * u) * lift(u), length, 16)))
        else:
            tracks.append(track("Body", "localEulerAngles.z", [[0, 0], [length, 0]]))
        return {"length": length, "tracks": tracks}

    states = [
        {"name": "Run", "loop": True, "clip": run(0.4, 0.035)},
        {"name": "RunFast", "loop": True, "clip": run(0.26, 0.045)},
        {"name": "Turn", "clip": turn(0.2)},
        {"name": "TurnFast", "clip": turn(0.13)},
    ]
    for n, (name, tag, length) in enumerate(JUMP_STATES, 1):
        states.append({"name": name, "tag": tag, "clip": jump(n, length)})
    triggers = ["Fly", "Fly2", "Fly3", "Fly4"]
    transitions = [{"from": "Any", "to": JUMP_STATES[i][0], "conditions": [{"parameter": triggers[i]}]}
                   for i in range(4)]
    transitions += [
        {"from": "Run", "to": "RunFast", "conditions": [{"parameter": "Change", "equals": True}]},
        {"from": "RunFast", "to": "Run", "conditions": [{"parameter": "Change", "equals": False}]},
        {"from": "Turn", "to": "Run", "exitTime": 1.0},
        {"from": "TurnFast", "to": "Run", "exitTime": 1.0},
    ]
    transitions += [{"from": name, "to": "Run", "exitTime": 1.0} for (name, _, _) in JUMP_STATES]
    return {
        "parameters": [{"name": t, "type": "trigger"} for t in triggers] +
                      [{"name": "Change", "type": "bool", "default": False}],
        "defaultState": "Run",
        "states": states,
        "transitions": transitions,
    }


RIG_TURN_SECONDS = 0.5


def camera_rig_controller():
    """The camera rig turns the view by turning the camera itself. "Right"
    turns it to -90 degrees, so a corridor heading right shows running up the
    screen; "Left" turns it to +90 for a corridor heading left. Lowering the
    bool turns it back; a turn back that is raised again starts over."""
    def sweep(a, b):
        return {"length": RIG_TURN_SECONDS,
                "tracks": [track("", "localEulerAngles.z",
                                 keys(lambda u: a + (b - a) * smooth(u), RIG_TURN_SECONDS, 10))]}
    hold = {"length": 1.0, "tracks": [track("", "localEulerAngles.z", [[0, 0]])]}
    return {
        "parameters": [{"name": "Right", "type": "bool", "default": False},
                       {"name": "Left", "type": "bool", "default": False}],
        "defaultState": "Idle",
        "states": [
            {"name": "Idle", "loop": True, "clip": hold},
            {"name": "Rotation", "clip": sweep(0, -90)},
            {"name": "RotationBack", "clip": sweep(-90, 0)},
            {"name": "Left", "clip": sweep(0, 90)},
            {"name": "LeftBack", "clip": sweep(90, 0)},
        ],
        "transitions": [
            {"from": "Idle", "to": "Rotation", "conditions": [{"parameter": "Right", "equals": True}]},
            {"from": "Idle", "to": "Left", "conditions": [{"parameter": "Left", "equals": True}]},
            {"from": "Rotation", "to": "RotationBack", "conditions": [{"parameter": "Right", "equals": False}]},
            {"from": "Left", "to": "LeftBack", "conditions": [{"parameter": "Left", "equals": False}]},
            {"from": "RotationBack", "to": "Rotation", "conditions": [{"parameter": "Right", "equals": True}]},
            {"from": "LeftBack", "to": "Left", "conditions": [{"parameter": "Left", "equals": True}]},
            {"from": "RotationBack", "to": "Idle", "exitTime": 1.0},
            {"from": "LeftBack", "to": "Idle", "exitTime": 1.0},
        ],
    }


DECOR_COUNT = 12


def decor_layout():
    """Where the background polygons float, in camera space: spread over the
    portrait view (4.7 x 8.4 units at the default size) without crowding."""
    rng = random.Random("tapway-levels:decor")
    placed = []
    tries = 0
    while len(placed) < DECOR_COUNT and tries < 5000:
        tries += 1
        x, y = rng.uniform(-2.6, 2.6), rng.uniform(-4.6, 4.6)
        s = rng.uniform(0.6, 1.7)
        if any(math.hypot(x - px, y - py) < 0.55 * (s + ps) + 0.5 for (px, py, ps, _, _) in placed):
            continue
        placed.append((round(x, 2), round(y, 2), round(s, 2), rng.randrange(0, 360, 5), rng.choice([0.55, 0.8, 1.0])))
    if len(placed) < DECOR_COUNT:
        raise ValueError("decor: only %d of %d polygons fit" % (len(placed), DECOR_COUNT))
    return placed


def decor_controller(layout):
    """The background polygons turn slowly, alternately one way and the
    other, and bob a little, so the screen never looks frozen."""
    length = 24.0
    tracks = []
    for i, (x, y, _, angle, _) in enumerate(layout):
        turns = 1 if i % 2 == 0 else -1
        speed = 1 if i % 3 else 2  # some turn twice as fast
        tracks.append(track("Decor%d" % i, "localEulerAngles.z",
                            [[0, angle], [length, angle + 360 * turns * speed]]))
        phase = (i * 0.37) % 1.0
        tracks.append(track("Decor%d" % i, "localPosition",
                            keys(lambda u, x=x, y=y, p=phase: [x, y + 0.12 * math.sin(2 * math.pi * (u * 3 + p)), 0],
                                 length, 24)))
    return {"parameters": [], "defaultState": "Drift",
            "states": [{"name": "Drift", "loop": True, "clip": {"length": length, "tracks": tracks}}],
            "transitions": []}


# ---------------------------------------------------------------------------

def build(out):
    layouts = [lay_out(name, text) for name, text in LEVELS]

    # Each level starts on the tile after the previous level's last one (its
    # finish, or the unlock tiles past it).
    origins = [(0, 0)]
    for prev in layouts[:-1]:
        o = origins[-1]
        origins.append((o[0] + prev.cursor[0], o[1] + prev.cursor[1]))

    world = {}
    base = 0
    for lay, o in zip(layouts, origins):
        for (x, y), (kind, idx) in lay.cells.items():
            cell = (x + o[0], y + o[1])
            if cell in world:
                raise LevelError("%s overlaps the level before it at %r" % (lay.name, cell))
            world[cell] = (kind, idx + base)
        base += lay.index
    check_clearance(world, "levels")

    for n, lay in enumerate(layouts):
        for target, cell in lay.level_strings:
            names = [l.name for l in layouts]
            if target not in names:
                raise LevelError("%s: the level string at %r builds %s, which does not exist" % (lay.name, cell, target))
            if names.index(target) != n + 1:
                raise LevelError("%s: its level string must build the next level" % lay.name)

    files = {}
    for name, t in block_templates().items():
        files["Prefabs/Blocks/%s.json" % name] = t
    for lay, o in zip(layouts, origins):
        files["Prefabs/%s.json" % lay.name] = level_template(lay)
        files["Levels/Level1/%s.json" % lay.name] = level_data(lay.name, o)
    files["Animations/Runner.json"] = runner_controller()
    files["Animations/CameraRig.json"] = camera_rig_controller()
    files["Animations/Decor.json"] = decor_controller(decor_layout())

    for rel in sorted(files):
        write_json(os.path.join(out, rel), files[rel])

    markers = []
    builders = {name: b for name, _, b in PLANNED}
    for lay, o in zip(layouts, origins):
        # Time at the pace the markers give.
        b = builders.get(lay.name)
        seconds = b.seconds if b else lay.index / RUN_SPEED
        print("gen_levels: %s at %r, %s: %d path tiles, %d corners, %d jumps, %d diamonds, markers %s, ~%.0f s"
              % (lay.name, o, b.motif if b else "-", lay.path_tiles, lay.corners, lay.jumps, len(lay.diamonds),
                 ", ".join(lay.markers) or "none", seconds))
        markers += lay.markers
    missing = [m for m in MARKER_NAMES if m not in markers]
    if missing:
        raise LevelError("the levels lack the markers %s" % ", ".join(missing))
    print("gen_levels: %d files in %s" % (len(files), out))


def calibrate(report_path):
    """Scales each level's plan by what the validator measured: the play
    time against the plan's (the tap rate is laid by it), and the regular
    player's every-diamond share against the plan's, as log-chances. A level
    whose lanes all carry set-off diamonds is as hard as it gets; the levels
    before it then aim no more than
    STEP_MARGIN points harder than it, so no level is harder than the five
    after it by more than that. (--fit-lanes does better from measured
    costs; this is the plan it starts from.)"""
    import json
    import re
    measured = {}
    timed = {}
    line = re.compile(r"^Level(\d+): \w+, ([0-9.]+) s, .*regular [0-9.]+/([0-9.]+) %")
    with open(report_path) as f:
        for text in f:
            m = line.match(text)
            if m:
                measured[int(m.group(1))] = float(m.group(3))
                timed[int(m.group(1))] = float(m.group(2))
    scale = {}
    time_ratio = {}
    easiest = {}  # the hardest a level can be made: all its lanes with diamonds
    for name, _, b in PLANNED:
        old = CALIBRATED.get(b.n, (1.0, 0))[0]
        got = measured.get(b.n)
        scale[b.n] = old
        time_ratio[b.n] = b.time_ratio
        if b.n in timed:
            time_ratio[b.n] = round(b.time_ratio * timed[b.n] / b.timed_seconds(), 4)
        if got is not None and b.log_chance < -0.005 and got < 99.95:
            # Half way there each time: the lanes chosen change with the scale.
            ratio = math.log(max(got, 0.1) / 100.0) / b.log_chance
            scale[b.n] = round(min(3.0, max(0.2, old * math.sqrt(ratio))), 3)
        # As hard as it gets: all its lanes carry set-off diamonds.
        if got is not None and b.lanes_bare == 0:
            easiest[b.n] = got
    target = {}
    for n in range(LAST_LEVEL, 0, -1):
        t = max(curve_target(n), easiest.get(n, 0.0) - 1.0)
        for k in range(1, 6):
            if n + k in target:
                t = max(t, target[n + k] - STEP_MARGIN)
        target[n] = min(99.5, t)
    write_calibration({n: (scale[n], round(target[n], 2), time_ratio[n], CALIBRATED.get(n, (0, 0, 0, ""))[3])
                       for n in scale})
    print("gen_levels: calibrated %d levels into %s" % (len(scale), CALIBRATION))


def read_taps(path):
    """Per level number, the taps of a --verbose report in order: (kind,
    diamond window in frames, first frame of the outcomes relative to the
    bot's tap, outcomes: 0 kills, 1 lives, 2 lives with every diamond)."""
    import re
    tap = re.compile(r"^  tap \d+ (turn|jump) at frame -?\d+, block .*?, survival -?\d+ frames .*?, "
                     r"diamond (-?\d+) frames .*?; by frame from (-?\d+):(.*)$")
    head = re.compile(r"^Level(\d+): ")
    out = {}
    level = None
    with open(path) as f:
        for text in f:
            m = head.match(text)
            if m:
                level = int(m.group(1))
                out[level] = []
                continue
            m = tap.match(text)
            if m and level is not None:
                out[level].append((m.group(1), int(m.group(2)), int(m.group(3)),
                                   [int(c) for c in m.group(4).split()]))
    return out


def regular_frames():
    """The regular player's tap, in display frames from the bot's moment:
    frame -> probability (a normal draw of lead and spread, rounded)."""
    mean, sd = -REGULAR_LEAD_MS / FRAME_MS, REGULAR_SPREAD_MS / FRAME_MS
    cdf = lambda x: 0.5 * math.erfc(-(x - mean) / (sd * math.sqrt(2)))  # noqa: E731
    return {k: cdf(k + 0.5) - cdf(k - 0.5) for k in range(-20, 21)}


def keeps_all(tap, frames):
    """The regular player's chance that this tap keeps the runner going
    with every diamond, and whether its diamond window passes the
    validator's rules (at least 5 frames, no hole)."""
    _, width, first, outcome = tap
    if not outcome:
        return 1.0, True
    chance = sum(p for k, p in frames.items() if 0 <= k - first < len(outcome) and outcome[k - first] == 2)
    kept = [i for i, c in enumerate(outcome) if c == 2]
    whole = not kept or kept[-1] - kept[0] + 1 == len(kept)
    return chance, width >= 5 and whole


# The fitted levels keep closer than the plan: the model's 4000 runs per
# level scatter its figure by a point or so either way.
FIT_MARGIN = 2.0


def fit_lanes(bare_path, centred_path, set_off_path):
    """Chooses each level's lanes from what each choice measured: the three
    reports are of builds with every lane bare, with diamonds on its centre
    and set off it (--lanes none, d, D), the same tiles and taps. A lane's
    cost is the log-chance that the regular player keeps its diamonds (the
    turn that starts it and the jumps along it), and the model's runs draw
    each tap afresh, so a level's share of perfect runs is the product over
    its taps. The lanes are chosen, spread over the level, to bring it to
    its place on the curve; levels are fitted from the last back, each no
    more than FIT_MARGIN points harder than any of the five after it."""
    reports = [read_taps(p) for p in (bare_path, centred_path, set_off_path)]
    frames = regular_frames()
    kinds = ["", "d", "D"]
    old = dict(CALIBRATED)
    achieved = {}
    fitted = {}
    for name, _, b in reversed(PLANNED):
        n = b.n
        taps = [r.get(n, []) for r in reports]
        turns = sum(1 for t in taps[0] if t[0] == "turn")
        if not taps[0] or any(len(t) != len(taps[0]) for t in taps) or turns != len(b.lanes):
            print("gen_levels: Level%d: the three builds differ or have no taps; its plan stays" % n)
            continue
        # Lane -1 runs from the start block to the first turn, always with
        # its diamonds.
        cost = [[0.0, 0.0, 0.0] for _ in range(turns)]
        allowed = [[True, True, True] for _ in range(turns)]
        fixed = 0.0
        lane = -1
        for i in range(len(taps[0])):
            if taps[0][i][0] == "turn":
                lane += 1
            for k in range(3):
                chance, ok = keeps_all(taps[k][i], frames)
                if lane < 0:
                    if k == 0:
                        fixed += math.log(max(chance, 1e-9))
                else:
                    cost[lane][k] += math.log(max(chance, 1e-9))
                    allowed[lane][k] = allowed[lane][k] and ok
        target = curve_target(n)
        for k in range(1, 6):
            if n + k in achieved:
                target = max(target, achieved[n + k] - FIT_MARGIN)
        target = min(99.5, target)
        need = math.log(target / 100.0) - fixed - sum(c[0] for c in cost)
        delta = [[c[k] - c[0] if allowed[j][k] else None for k in range(3)] for j, c in enumerate(cost)]
        choice = []
        acc = 0.0
        for j in range(turns):
            due = need * (j + 1) / turns
            k = min((k for k in range(3) if delta[j][k] is not None), key=lambda k: abs(acc + delta[j][k] - due))
            choice.append(k)
            acc += delta[j][k]
        # Then single changes while one brings the level closer.
        for _ in range(3 * turns):
            best = (abs(acc - need), None, None)
            for j in range(turns):
                for k in range(3):
                    if delta[j][k] is not None and k != choice[j]:
                        e = abs(acc - delta[j][choice[j]] + delta[j][k] - need)
                        if e < best[0] - 1e-12:
                            best = (e, j, k)
            if best[1] is None:
                break
            _, j, k = best
            acc += delta[j][k] - delta[j][choice[j]]
            choice[j] = k
        achieved[n] = 100.0 * math.exp(fixed + sum(c[0] for c in cost) + acc)
        fitted[n] = (target, "".join(".dD"[k] for k in choice))
    entries = {}
    for name, _, b in PLANNED:
        o = old.get(b.n, (1.0, curve_target(b.n), 1.0, ""))
        t, lanes = fitted.get(b.n, (o[1], o[3]))
        entries[b.n] = (o[0], round(t, 2), o[2], lanes)
    write_calibration(entries)
    worst = max((achieved[n + k] - achieved[n], n, n + k) for n in achieved for k in range(1, 6) if n + k in achieved)
    print("gen_levels: fitted the lanes of %d levels into %s; planned: %.1f %% at level 1, %.1f %% at %d, "
          "the most a level is harder than one of the five after it %.1f points (level %d against %d)"
          % (len(fitted), CALIBRATION, achieved.get(1, 0), achieved.get(LAST_LEVEL, 0), LAST_LEVEL, *worst))


def read_report(path):
    """Per level number, what `tapway --validate-levels` measured: seconds,
    taps per second, pace, narrowest survival and diamond windows (frames),
    and per skill (beginner, regular, expert) the percent of the model's runs
    finished and finished with every diamond."""
    import re
    out = {}
    line = re.compile(r"^Level(\d+): \w+, ([0-9.]+) s, \d+ taps \(([0-9.]+)/s\), .* pace ([0-9.]+) tiles/s, "
                      r"survival (-|\d+).*?, diamond (-|\d+).*model beginner ([0-9.]+)/([0-9.]+) %, "
                      r"regular ([0-9.]+)/([0-9.]+) %, expert ([0-9.]+)/([0-9.]+) %")
    with open(path) as f:
        for text in f:
            m = line.match(text)
            if not m:
                continue
            g = m.groups()
            window = lambda v: None if v == "-" else int(v)  # noqa: E731
            out[int(g[0])] = {"seconds": float(g[1]), "rate": float(g[2]), "pace": float(g[3]),
                              "survival": window(g[4]), "diamond": window(g[5]),
                              "success": [(float(g[6]), float(g[7])), (float(g[8]), float(g[9])),
                                          (float(g[10]), float(g[11]))]}
    return out


def chapter_table(report_path):
    """README's table of the chapters as the report measured them."""
    report = read_report(report_path)
    pct = lambda v: "100 %" if v >= 99.95 else "at least %.0f %%" % math.floor(v)  # noqa: E731
    print("| Levels | Regular: every diamond | Regular: finished | Beginner: finished | Expert: every diamond "
          "| Narrowest windows (survival / diamond) | Taps per second (mean) |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    for first, last, _, _, _ in CHAPTERS:
        rows = [report[n] for n in range(first, last + 1) if n in report]
        if not rows:
            continue
        rates = [r["rate"] for r in rows]
        print("| %d-%d | %.0f %% to %.0f %% | %s | %s | %s | %d / %d frames | %.2f to %.2f (%.2f) |"
              % (first, last, report[first]["success"][1][1], report[last]["success"][1][1],
                 pct(min(r["success"][1][0] for r in rows)), pct(min(r["success"][0][0] for r in rows)),
                 pct(min(r["success"][2][1] for r in rows)), min(r["survival"] for r in rows),
                 min(r["diamond"] for r in rows), min(rates), max(rates), sum(rates) / len(rates)))


def plot(png, report_path):
    """The curve a player feels, as the game's level validator measured it
    (its report is read): per level, the human model's share of runs that
    finish and that take every diamond, per skill; the narrowest survival
    and diamond windows; the tap rate and the pace; and the length."""
    try:
        import matplotlib
    except ImportError:
        raise LevelError("the plot needs matplotlib (python3-matplotlib, installed by tools/setup.sh)")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    report = read_report(report_path)
    missing = [n for n in range(1, LAST_LEVEL + 1) if n not in report]
    if missing:
        raise LevelError("the report has no line for levels %s" % missing[:10])
    numbers = list(range(1, LAST_LEVEL + 1))
    tiles = [lay_out(name, text).path_tiles for name, text, _ in PLANNED]
    get = lambda key: [report[n][key] for n in numbers]  # noqa: E731

    plt.rcParams.update({"font.size": 8, "svg.hashsalt": "tapway"})
    fig, axes = plt.subplots(4, 1, figsize=(11, 10), sharex=True, gridspec_kw={"height_ratios": [3, 2, 1.5, 1.5]})
    short = ["turns", "jumps", "air", "markers", "rush", "crates", "mixed sequences"]
    for i, (first, last, _, _, _) in enumerate(CHAPTERS):
        for ax in axes:
            ax.axvspan(first - 0.5, last + 0.5, color="#f2f2f2" if i % 2 == 0 else "#e4e9f2", lw=0)
        axes[0].text((first + last) / 2, 1.02, short[i], transform=axes[0].get_xaxis_transform(),
                     ha="center", va="bottom", fontsize=7)
    ax = axes[0]
    colours = {"beginner": "#c0504d", "regular": "#3a6ea5", "expert": "#4f8f3a"}
    for k, skill in enumerate(["beginner", "regular", "expert"]):
        ax.plot(numbers, [report[n]["success"][k][1] for n in numbers], color=colours[skill], lw=1.2,
                label="%s: every diamond" % skill)
        ax.plot(numbers, [report[n]["success"][k][0] for n in numbers], color=colours[skill], lw=0.8, ls="--",
                label="%s: finished" % skill)
    ax.plot(numbers, [curve_target(n) for n in numbers], color="#777777", lw=0.8, ls=":",
            label="aim: %g %% to %g %% (regular, every diamond)" % (CURVE_FIRST, CURVE_LAST))
    ax.set_ylim(0, 102)
    ax.set_ylabel("% of the model's runs")
    ax.legend(loc="lower left", frameon=False, ncol=2)
    ax = axes[1]
    ax.step(numbers, get("survival"), where="mid", color="#3a6ea5", label="narrowest survival window")
    ax.step(numbers, get("diamond"), where="mid", color="#9b59b6", label="narrowest diamond window")
    ax.axhline(8, color="#3a6ea5", lw=0.6, ls="--", label="floor: 8 frames")
    ax.axhline(5, color="#9b59b6", lw=0.6, ls="--", label="floor: 5 frames")
    ax.set_ylim(0, max(get("survival")) + 4)
    ax.set_ylabel("display frames (60 Hz)")
    ax.legend(loc="lower left", frameon=False, ncol=2)
    ax = axes[2]
    rates = get("rate")
    ax.plot(numbers, rates, color="#e67e22", label="taps per second")
    ax.plot(numbers, [rate_target(n) for n in numbers], color="#777777", lw=0.8, ls=":",
            label="aim: %g to %g" % (RATE_FIRST, RATE_LAST))
    floor = [RATE_FLOOR * max(rates[max(0, i - 10):i]) if i else None for i in range(len(rates))]
    ax.plot(numbers[1:], floor[1:], color="#e67e22", lw=0.6, ls="--",
            label="floor: %d %% of the fastest of the ten before" % round(100 * RATE_FLOOR))
    ax.set_ylabel("taps/s")
    ax2 = ax.twinx()
    ax2.plot(numbers, get("pace"), color="#555555", lw=0.8, label="pace (tiles/s)")
    ax2.set_ylabel("tiles/s")
    # One legend for both scales, in a row along the bottom, where the
    # rising rate leaves room.
    lines = ax.get_legend_handles_labels()
    lines2 = ax2.get_legend_handles_labels()
    ax2.legend(lines[0] + lines2[0], lines[1] + lines2[1], loc="lower right", frameon=False, ncol=4)
    ax = axes[3]
    ax.plot(numbers, tiles, color="#3a6ea5", label="length (path tiles)")
    ax.set_ylabel("tiles")
    ax2 = ax.twinx()
    ax2.plot(numbers, get("seconds"), color="#c0504d", lw=0.8, label="play time (s)")
    ax2.set_ylabel("seconds")
    for t in THRESHOLDS:
        ax.axvline(t, color="#999999", lw=0.5, ls=":")
    ax.legend(loc="upper left", frameon=False)
    ax2.legend(loc="lower right", frameon=False)
    ax.set_xlabel("level (dotted lines: a new character)")
    ax.set_xlim(0.5, numbers[-1] + 0.5)
    fig.tight_layout()
    fig.savefig(png, dpi=90, metadata={"Software": None})
    print("gen_levels: plot of %d levels in %s" % (len(numbers), png))


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Build Tapway's levels, templates and animations.")
    parser.add_argument("--out", default=os.path.join(repo, "assets"),
                        help="assets folder to write into (default: assets in the repo)")
    parser.add_argument("--print", type=int, metavar="N", help="print level N's moves and stop")
    parser.add_argument("--plot", metavar="PNG",
                        help="draw the curve into PNG instead of building; needs --report")
    parser.add_argument("--calibrate", metavar="REPORT",
                        help="scale each level's diamond lanes by what REPORT (tapway --validate-levels) "
                             "measured, into tools/level_curve.json; then build again")
    parser.add_argument("--table", action="store_true",
                        help="print README's chapter table from --report instead of building")
    parser.add_argument("--report", metavar="FILE",
                        help="the output of tapway --validate-levels (tap windows and play times)")
    parser.add_argument("--lanes", choices=["none", "d", "D"],
                        help="build every lane a turn starts alike: bare, with diamonds, or with them set off")
    parser.add_argument("--fit-lanes", nargs=3, metavar=("BARE", "CENTRED", "SET_OFF"),
                        help="choose each level's lanes from three reports (tapway --validate-levels --verbose) "
                             "of the builds with --lanes none, d and D, into tools/level_curve.json")
    args = parser.parse_args(argv)
    if args.lanes:
        global FORCED_LANES, PLANNED, LEVELS
        FORCED_LANES = {"none": "", "d": "d", "D": "D"}[args.lanes]
        PLANNED = plan_levels()
        LEVELS = [(name, text) for name, text, _ in PLANNED]
    try:
        if args.print:
            name, text, b = PLANNED[args.print - 1]
            print("# %s: %s, motif %s" % (name, b.title, b.motif))
            print(text, end="")
        elif args.calibrate:
            calibrate(args.calibrate)
        elif args.fit_lanes:
            fit_lanes(*args.fit_lanes)
        elif args.plot:
            if not args.report:
                parser.error("--plot needs --report")
            plot(args.plot, args.report)
        elif args.table:
            if not args.report:
                parser.error("--table needs --report")
            chapter_table(args.report)
        else:
            build(args.out)
    except LevelError as err:
        raise SystemExit("gen_levels: %s" % err)


if __name__ == "__main__":
    main(sys.argv[1:])

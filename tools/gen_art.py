#!/usr/bin/env python3
"""Draws Tapway's flat vector art into assets/Sprites/*.json.

Every sprite is a short list of convex shapes (polygons, circles, rects) in
world units around the object's pivot, y up; a block is exactly 1 x 1 unit
and the runner faces +y. Shapes are listed back to front. Concave outlines
(chevrons, stars, rings) are cut into convex pieces here, because the engine
refuses a concave polygon rather than drawing it wrong.

The game is seen from above on a phone held upright (9:16, about 150 pixels
per unit at the default camera size), so everything is drawn big and flat:
solid fills, one light and one dark shade per object, and a dark outline
only where an object must stand out against any of the ten background
colours (the runner, diamonds, hazards).

The screens' sprites (Ui*, Icon*) also carry a "size" box, which a UI
Image fits into its rect; their white parts are there to be tinted.

Output is byte-identical on every run: coordinates are rounded to 4
decimals, keys are sorted, and the only random layout (the snail
background's scatter) uses its own fixed seed.

It also draws the desktop icon, dist/tapway.svg, and the web page's icons,
dist/web/*.png, from the same shapes.

Usage:
    tools/gen_art.py               # writes <repo>/assets/Sprites/*.json and <repo>/dist/tapway.svg
    tools/gen_art.py --out DIR     # writes DIR/Sprites/*.json
"""

import argparse
import json
import math
import os
import random
import sys

TAU = 2.0 * math.pi

# ---------------------------------------------------------------------------
# JSON output shared by the asset tools: sorted keys, 2-space indent, and
# short lists of numbers kept on one line ([x, y] points, colours, keys) so a
# diff shows which shape moved instead of a wall of single numbers.
# ---------------------------------------------------------------------------

INLINE_WIDTH = 100


def _num(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    v = round(float(v), 4)
    if v == 0:
        v = 0.0  # never write -0
    if v == int(v) and abs(v) < 1e9:
        return str(int(v))
    return repr(v)


def _inline(v):
    """The one-line form of `v`, or None when it should span lines."""
    if v is None:
        return "null"
    if isinstance(v, (bool, int, float)):
        return _num(v)
    if isinstance(v, str):
        return json.dumps(v)
    if isinstance(v, list):
        if any(isinstance(e, dict) for e in v):
            return None
        parts = [_inline(e) for e in v]
        if any(p is None for p in parts):
            return None
        return "[" + ", ".join(parts) + "]"
    if isinstance(v, dict):
        if not v:
            return "{}"
        if any(isinstance(e, dict) for e in v.values()):
            return None
        parts = []
        for k in sorted(v):
            p = _inline(v[k])
            if p is None:
                return None
            parts.append(json.dumps(k) + ": " + p)
        return "{" + ", ".join(parts) + "}"
    raise TypeError("cannot write %r as JSON" % (v,))


def dumps(v, indent=0):
    one = _inline(v)
    if one is not None and indent * 2 + len(one) <= INLINE_WIDTH:
        return one
    pad = "  " * (indent + 1)
    end = "  " * indent
    if isinstance(v, list):
        if not v:
            return "[]"
        return "[\n" + ",\n".join(pad + dumps(e, indent + 1) for e in v) + "\n" + end + "]"
    if isinstance(v, dict):
        items = [pad + json.dumps(k) + ": " + dumps(v[k], indent + 1) for k in sorted(v)]
        return "{\n" + ",\n".join(items) + "\n" + end + "}"
    return one


def write_json(path, value):
    """Writes `value` to `path` (folders made as needed) through a temporary
    file, so an interrupted run never leaves half a file behind."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = dumps(value) + "\n"
    # Round-trip check: what we write must read back as the same data.
    json.loads(text)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


# ---------------------------------------------------------------------------
# Shapes.
# ---------------------------------------------------------------------------

def _pt(p):
    return [round(p[0], 4), round(p[1], 4)]


def _cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def check_convex(points, what):
    """Refuses a concave or degenerate polygon at generation time, with the
    sprite's name, rather than leaving it to the game to refuse the file."""
    n = len(points)
    sign = 0
    for i in range(n):
        c = _cross(points[i], points[(i + 1) % n], points[(i + 2) % n])
        if abs(c) < 1e-9:
            continue
        s = 1 if c > 0 else -1
        if sign and s != sign:
            raise ValueError("%s: polygon %r is not convex" % (what, points))
        sign = s
    if not sign:
        raise ValueError("%s: polygon %r has no area" % (what, points))


def poly(points, color):
    return {"polygon": [_pt(p) for p in points], "color": color}


def circle(cx, cy, r, color):
    return {"circle": [round(cx, 4), round(cy, 4), round(r, 4)], "color": color}


def rect(x, y, w, h, color):
    return {"rect": [round(x, 4), round(y, 4), round(w, 4), round(h, 4)], "color": color}


def box(cx, cy, w, h, color):
    """A rect given by its centre."""
    return rect(cx - w / 2, cy - h / 2, w, h, color)


def regular(n, r, cx=0.0, cy=0.0, start=90.0):
    """Corners of a regular n-gon, the first one at `start` degrees."""
    return [(cx + r * math.cos(math.radians(start + 360.0 * i / n)),
             cy + r * math.sin(math.radians(start + 360.0 * i / n))) for i in range(n)]


def outline(corners, width, color):
    """A closed band `width` wide inside a convex outline, as one convex
    quad per edge (the band itself is concave)."""
    n = len(corners)
    cx = sum(p[0] for p in corners) / n
    cy = sum(p[1] for p in corners) / n
    inner = []
    for (x, y) in corners:
        # Pull each corner toward the centre so the band has an even width
        # along the edges: for a regular polygon the corner moves by
        # width / cos(half the corner's turn).
        d = math.hypot(x - cx, y - cy)
        k = max(0.0, (d - width / math.cos(math.pi / n)) / d)
        inner.append((cx + (x - cx) * k, cy + (y - cy) * k))
    return [poly([corners[i], corners[(i + 1) % n], inner[(i + 1) % n], inner[i]], color) for i in range(n)]


def ring(cx, cy, r_out, r_in, color, segments=24):
    """A circular band between two radii, as convex quads."""
    outer = regular(segments, r_out, cx, cy, 0.0)
    inner = regular(segments, r_in, cx, cy, 0.0)
    return [poly([outer[i], outer[(i + 1) % segments], inner[(i + 1) % segments], inner[i]], color)
            for i in range(segments)]


def ellipse(cx, cy, rx, ry, color, segments=20):
    return poly([(cx + rx * math.cos(TAU * i / segments), cy + ry * math.sin(TAU * i / segments))
                 for i in range(segments)], color)


def star(points, r_out, r_in, color, cx=0.0, cy=0.0):
    """A star as its convex core plus one triangle per point."""
    outer = regular(points, r_out, cx, cy, 90.0)
    inner = regular(points, r_in, cx, cy, 90.0 + 180.0 / points)
    shapes = [poly(inner, color)]
    for i in range(points):
        shapes.append(poly([inner[i - 1], outer[i], inner[i]], color))
    return shapes


def stroke(a, b, width, color, caps=True):
    """A straight line from a to b, `width` thick; with `caps` its ends are
    round, so strokes that share an end join smoothly."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    k = width / 2 / math.hypot(dx, dy)
    nx, ny = -dy * k, dx * k
    shapes = [poly([(a[0] + nx, a[1] + ny), (b[0] + nx, b[1] + ny), (b[0] - nx, b[1] - ny), (a[0] - nx, a[1] - ny)], color)]
    if caps:
        shapes += [circle(a[0], a[1], width / 2, color), circle(b[0], b[1], width / 2, color)]
    return shapes


def polyline(points, width, color):
    shapes = []
    for i in range(len(points) - 1):
        shapes += stroke(points[i], points[i + 1], width, color)
    return shapes


def arc(cx, cy, r_out, r_in, a0, a1, color, step=10.0, caps=False):
    """The band between two radii from a0 to a1 degrees, counter-clockwise,
    as convex quads of at most `step` degrees; `caps` rounds both ends."""
    n = max(1, int(math.ceil(abs(a1 - a0) / step)))
    angles = [math.radians(a0 + (a1 - a0) * i / n) for i in range(n + 1)]
    shapes = []
    for u, v in zip(angles, angles[1:]):
        shapes.append(poly([(cx + r_out * math.cos(u), cy + r_out * math.sin(u)),
                            (cx + r_out * math.cos(v), cy + r_out * math.sin(v)),
                            (cx + r_in * math.cos(v), cy + r_in * math.sin(v)),
                            (cx + r_in * math.cos(u), cy + r_in * math.sin(u))], color))
    if caps:
        rm, rw = (r_out + r_in) / 2, (r_out - r_in) / 2
        for a in (angles[0], angles[-1]):
            shapes.append(circle(cx + rm * math.cos(a), cy + rm * math.sin(a), rw, color))
    return shapes


def rounded_box(cx, cy, w, h, r, color):
    """A rect given by its centre with corners rounded to radius r: a cross
    of two rects and a circle in each corner."""
    r = min(r, w / 2, h / 2)
    shapes = [box(cx, cy, w - 2 * r, h, color), box(cx, cy, w, h - 2 * r, color)]
    for sx in (-1, 1):
        for sy in (-1, 1):
            shapes.append(circle(cx + sx * (w / 2 - r), cy + sy * (h / 2 - r), r, color))
    return shapes


def soft(points, r, color):
    """A convex polygon grown by r with round corners: the polygon, one
    strip along each edge and a circle on each corner. Opaque colours only
    (the pieces overlap)."""
    shapes = [poly(points, color)]
    n = len(points)
    # The polygon's winding decides which side of an edge is outside.
    area = sum(_cross((0.0, 0.0), points[i], points[(i + 1) % n]) for i in range(n))
    side = 1.0 if area > 0 else -1.0
    for i in range(n):
        a, b = points[i], points[(i + 1) % n]
        dx, dy = b[0] - a[0], b[1] - a[1]
        k = side * r / math.hypot(dx, dy)
        nx, ny = dy * k, -dx * k
        shapes.append(poly([a, b, (b[0] + nx, b[1] + ny), (a[0] + nx, a[1] + ny)], color))
        shapes.append(circle(a[0], a[1], r, color))
    return shapes


def grown(shape, d, color):
    """A copy of one shape, `d` bigger all round, in another colour: drawn
    behind the original it makes a rim. A polygon's edges move out by d and
    its corners are mitred."""
    if "circle" in shape:
        cx, cy, r = shape["circle"]
        return circle(cx, cy, r + d, color)
    if "rect" in shape:
        x, y, w, h = shape["rect"]
        return rect(x - d, y - d, w + 2 * d, h + 2 * d, color)
    pts = []
    for p in shape["polygon"]:
        if not pts or math.hypot(p[0] - pts[-1][0], p[1] - pts[-1][1]) > 1e-6:
            pts.append(p)
    if math.hypot(pts[0][0] - pts[-1][0], pts[0][1] - pts[-1][1]) <= 1e-6:
        pts.pop()
    n = len(pts)
    area = sum(_cross((0.0, 0.0), pts[i], pts[(i + 1) % n]) for i in range(n))
    side = 1.0 if area > 0 else -1.0
    normals = []
    for i in range(n):
        a, b = pts[i], pts[(i + 1) % n]
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        normals.append((side * dy / length, -side * dx / length))
    out = []
    for i in range(n):
        n0, n1 = normals[i - 1], normals[i]
        p = pts[i]
        dot = n0[0] * n1[0] + n0[1] * n1[1]
        if (1.0 + dot) / 2.0 < 1.0 / 2.25:
            # A sharp corner: its mitre would reach more than 1.5 d out
            # and show as a spike, so it is cut flat.
            out += [(p[0] + n0[0] * d, p[1] + n0[1] * d), (p[0] + n1[0] * d, p[1] + n1[1] * d)]
            continue
        # The mitre: along the mean normal, d / cos(half the turn) out.
        k = d / (1.0 + dot)
        out.append((p[0] + (n0[0] + n1[0]) * k, p[1] + (n0[1] + n1[1]) * k))
    return poly(out, color)


def rimmed(shapes, d, color=None):
    """The shapes over a rim `d` wide: every shape grown first, then every
    shape itself, so the rim shows only round the outside of the group."""
    color = color or INK
    return [grown(s, d, color) for s in shapes] + shapes


def placed(shapes, dx=0.0, dy=0.0, k=1.0, deg=0.0):
    """The shapes scaled by k and turned by `deg` degrees about the pivot,
    then moved by (dx, dy). A turned rect becomes a polygon."""
    c, s_ = math.cos(math.radians(deg)), math.sin(math.radians(deg))

    def at(x, y):
        return (dx + k * (x * c - y * s_), dy + k * (x * s_ + y * c))
    out = []
    for s in shapes:
        t = dict(s)
        if "circle" in s:
            cx, cy, r = s["circle"]
            x, y = at(cx, cy)
            t["circle"] = [round(x, 4), round(y, 4), round(r * k, 4)]
        elif "rect" in s and deg == 0.0:
            x, y, w, h = s["rect"]
            t["rect"] = [round(x * k + dx, 4), round(y * k + dy, 4), round(w * k, 4), round(h * k, 4)]
        elif "rect" in s:
            x, y, w, h = t.pop("rect")
            t["polygon"] = [_pt(at(px, py)) for (px, py) in ((x, y), (x + w, y), (x + w, y + h), (x, y + h))]
        else:
            t["polygon"] = [_pt(at(x, y)) for (x, y) in s["polygon"]]
        out.append(t)
    return out


def rotated(points, deg, cx=0.0, cy=0.0):
    """Points turned by `deg` degrees about the pivot, then moved to (cx, cy)."""
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [(cx + x * c - y * s, cy + x * s + y * c) for (x, y) in points]


def bounds(shapes):
    """(min x, min y, max x, max y) of everything the shapes cover."""
    xs, ys = [], []
    for s in shapes:
        if "polygon" in s:
            xs += [p[0] for p in s["polygon"]]
            ys += [p[1] for p in s["polygon"]]
        elif "circle" in s:
            cx, cy, r = s["circle"]
            xs += [cx - r, cx + r]
            ys += [cy - r, cy + r]
        else:
            x, y, w, h = s["rect"]
            xs += [x, x + w]
            ys += [y, y + h]
    return min(xs), min(ys), max(xs), max(ys)


def framed(shapes, pad):
    """A UI sprite whose drawing is centred on the pivot, its box the
    drawing's bounds and `pad` more all round."""
    x0, y0, x1, y1 = bounds(shapes)
    moved = placed(shapes, -(x0 + x1) / 2, -(y0 + y1) / 2)
    return sprite(moved, size=(x1 - x0 + 2 * pad, y1 - y0 + 2 * pad))


def sprite(shapes, size=None):
    s = {"shapes": shapes}
    if size:
        s["size"] = [round(size[0], 4), round(size[1], 4)]
    return s


# ---------------------------------------------------------------------------
# Palette. Blocks are warm off-white so the path reads as one light road on
# every scheme colour; danger is red on near-black; pickups are cyan.
# ---------------------------------------------------------------------------

INK = "#2b2d42"          # outlines, pupils, the dark half of the chequer
TILE = "#f6f1e7"         # path face
TILE_EDGE = "#e2d9c8"    # the bevel under the face
TILE_MARK = "#e9e1d2"    # the small mark in the middle of plain tiles
ARROW = "#3d5a80"        # arrow glyph
GREEN = "#2dbe6c"        # the highlight of the block ahead
GREEN_FACE = "#e3f6e9"
JUMP_FACE = "#fff1cf"
JUMP_MARK = "#f08a24"
DANGER = "#e63946"
DANGER_DARK = "#a4262f"
DANGER_LIGHT = "#ff7b83"
GEM_DARK = "#16607e"
# The start block's ring and play mark: a deep amber that keeps 3:1 to the
# block's cream face for every eye (the same block serves both colour sets).
START_MARK = "#a86f00"

# Colour markers: the colour each one switches the scheme toward.
MARKERS = {
    "Green": "#3dbe6e",
    "Orange": "#f59a23",
    "Pink": "#f2609a",
    "Violet": "#9b5de5",
    "BlueBlur": "#7fb8f0",
    "CamSam": "#d9622b",
    "Blue": "#2f6fd6",
    "PinkBlur": "#f7a8c8",
}

# The seven decorative polygons of the colour scheme entries 0 to 6, each a
# light tint of white so it sits softly on that entry's background.
# Soft fill, firmer rim: present, but never louder than the path.
FILL_ALPHA, RIM_ALPHA = "22", "70"
DECOR_TINTS = ["#f3fff6", "#fff6ea", "#fff0e8", "#fff2f7", "#f7f0ff", "#eef6ff", "#eef3ff"]


def tile_base(face=TILE, edge=TILE_EDGE):
    # A 1 x 1 block with a thin bevel; the bevel is symmetric so a block can
    # be turned to its corridor's heading without its lighting turning too.
    return [rect(-0.5, -0.5, 1.0, 1.0, edge), rect(-0.46, -0.46, 0.92, 0.92, face)]


def arrow_glyph(color):
    head = [(-0.3, 0.02), (0.3, 0.02), (0.0, 0.34)]
    return [box(0.0, -0.14, 0.2, 0.36, color), poly(head, color)]


def chevron(cy, color, half=0.26, rise=0.16, thick=0.1):
    """An upward chevron as two convex arms meeting on the centre line."""
    left = [(-half, cy - rise), (0.0, cy), (0.0, cy + thick), (-half, cy - rise + thick)]
    right = [(0.0, cy), (half, cy - rise), (half, cy - rise + thick), (0.0, cy + thick)]
    return [poly(left, color), poly(right, color)]


# ---------------------------------------------------------------------------
# The sprites.
# ---------------------------------------------------------------------------

def ground():
    return sprite(tile_base() + [poly(regular(4, 0.08, start=0.0), TILE_MARK)])


def arrow():
    return sprite(tile_base("#ffffff") + arrow_glyph(ARROW))


def green_arrow(glyph=GREEN):
    return sprite(tile_base(GREEN_FACE, "#bfe8cd") + arrow_glyph(glyph))


def jump_pad(mark=JUMP_MARK):
    shapes = tile_base(JUMP_FACE, "#f2d9a4")
    shapes += [box(0.0, -0.3, 0.56, 0.08, mark)]  # the spring's plate
    shapes += chevron(-0.06, mark) + chevron(0.18, mark)
    return sprite(shapes)


# ---------------------------------------------------------------------------
# Colour-blind-safe colours (the option of that name): the ten scheme
# entries and the blocks whose marks are told apart from their face by hue
# more than by lightness. Every colour that must be told from another keeps
# a luminance contrast of at least 3:1 to it under protanopia, deuteranopia
# and tritanopia (tests/camera/PaletteTest.cpp simulates them): the scheme
# backgrounds are deep tones of a palette made for colour-blind readers
# (bluish green, orange, vermillion, reddish purple, purple, blue, ...)
# against the light path, the highlight and the jump pad's chevrons are dark
# on their light faces, and the red of the saws and spikes (dim without the
# long-wave cones) sits on a near-black plate. The shapes do not rely on
# colour alone anyway: the arrow glyph, the jump chevrons, the saw's teeth
# and the marker's ring.
# ---------------------------------------------------------------------------

COLOUR_BLIND_SCHEME = ["#00705a", "#a85400", "#a3401b", "#94467a", "#5e3c99",
                       "#1b65a0", "#0b4a85", "#8a3558", "#56652a", "#34506b"]
COLOUR_BLIND_GLYPH = "#006b4f"
COLOUR_BLIND_JUMP = "#9a4400"
COLOUR_BLIND_PLATE = "#0d0e14"


def colour_blind_blocks():
    """The blocks' colour-blind-safe sprites, by the name of the sprite each
    stands in for."""
    return {"GreenArrow": green_arrow(COLOUR_BLIND_GLYPH), "JumpPad": jump_pad(COLOUR_BLIND_JUMP),
            "Saw": saw(COLOUR_BLIND_PLATE), "Spikes": spikes(COLOUR_BLIND_PLATE)}


def diamond_shapes():
    girdle, table, culet, top = 0.05, 0.1, -0.2, 0.15
    w = 0.2
    outline_pts = [(-w, girdle), (-table, top), (table, top), (w, girdle), (0.0, culet)]
    k = 1.22
    shapes = [poly([(x * k, (y - 0.0) * k) for (x, y) in outline_pts], GEM_DARK)]
    shapes += [
        poly([(-w, girdle), (-table, top), (-0.05, girdle)], "#7fddf0"),
        poly([(-table, top), (table, top), (0.05, girdle), (-0.05, girdle)], "#b8f1fa"),
        poly([(0.05, girdle), (table, top), (w, girdle)], "#5fcfe6"),
        poly([(-w, girdle), (-0.05, girdle), (0.0, culet)], "#3db6d8"),
        poly([(-0.05, girdle), (0.05, girdle), (0.0, culet)], "#2a9cc4"),
        poly([(0.05, girdle), (w, girdle), (0.0, culet)], "#1f86b0"),
        poly([(-0.085, 0.125), (-0.06, 0.14), (-0.035, 0.125), (-0.06, 0.11)], "#ffffff"),
    ]
    return shapes


def diamond():
    return sprite(diamond_shapes())


def saw(plate=INK):
    # The wall past a corner: a red saw blade on a dark plate.
    shapes = [rect(-0.5, -0.5, 1.0, 1.0, plate)]
    teeth = 12
    for i in range(teeth):
        a0 = TAU * i / teeth
        a1 = TAU * (i + 0.55) / teeth
        tip = TAU * (i + 0.15) / teeth
        shapes.append(poly([(0.32 * math.cos(a0), 0.32 * math.sin(a0)),
                            (0.47 * math.cos(tip), 0.47 * math.sin(tip)),
                            (0.32 * math.cos(a1), 0.32 * math.sin(a1))], DANGER))
    shapes.append(circle(0.0, 0.0, 0.34, DANGER))
    shapes.append(circle(0.0, 0.0, 0.2, DANGER_DARK))
    shapes.append(circle(0.0, 0.0, 0.08, INK))
    return sprite(shapes)


def spikes(pit=INK):
    # A pit of spikes seen from above: a dark hole with 3 x 3 pyramids, each
    # lit from the top left.
    shapes = [rect(-0.5, -0.5, 1.0, 1.0, "#1d1e2f"), rect(-0.46, -0.46, 0.92, 0.92, pit)]
    for row in range(3):
        for col in range(3):
            cx, cy = -0.3 + 0.3 * col, -0.3 + 0.3 * row
            h = 0.13
            c, n, e, s, w = (cx, cy), (cx, cy + h), (cx + h, cy), (cx, cy - h), (cx - h, cy)
            shapes.append(poly([w, n, c], DANGER_LIGHT))
            shapes.append(poly([n, e, c], DANGER))
            shapes.append(poly([e, s, c], DANGER_DARK))
            shapes.append(poly([s, w, c], DANGER))
    return sprite(shapes)


def start_block():
    shapes = tile_base("#fff3c4", "#f1dc8f")
    shapes += ring(0.0, 0.0, 0.34, 0.26, START_MARK, 28)
    # A play mark pointing the way the runner sets off.
    shapes.append(poly([(-0.11, -0.12), (0.11, -0.12), (0.0, 0.14)], START_MARK))
    return sprite(shapes)


def finish():
    shapes = [rect(-0.5, -0.5, 1.0, 1.0, INK)]
    n = 4
    cell = 0.92 / n
    for row in range(n):
        for col in range(n):
            if (row + col) % 2 == 0:
                shapes.append(rect(-0.46 + col * cell, -0.46 + row * cell, cell, cell, "#ffffff"))
    return sprite(shapes)


def marker(color, blurred):
    shapes = []
    if blurred:
        # A soft halo in three steps reads as "blurred" at phone size.
        for r, a in ((0.44, "30"), (0.39, "50"), (0.34, "80")):
            shapes.append(circle(0.0, 0.0, r, color + a))
    else:
        shapes.append(circle(0.0, 0.0, 0.38, color + "55"))
    shapes.append(circle(0.0, 0.0, 0.28, color))
    shapes += ring(0.0, 0.0, 0.21, 0.15, "#ffffff", 24)
    shapes.append(circle(0.0, 0.0, 0.09, "#ffffff"))
    return sprite(shapes)


def crate():
    wood, dark, light = "#c98b4f", "#8e5a2b", "#e0a86c"
    shapes = [box(0.0, 0.0, 0.78, 0.78, dark), box(0.0, 0.0, 0.66, 0.66, wood)]
    # One diagonal plank, bottom-left to top-right.
    shapes.append(poly([(-0.33, -0.25), (-0.25, -0.33), (0.33, 0.25), (0.25, 0.33)], light))
    for (x, y) in ((-0.3, -0.3), (0.3, -0.3), (-0.3, 0.3), (0.3, 0.3)):
        shapes.append(circle(x, y, 0.035, INK))
    return sprite(shapes)


def stop_sign():
    shapes = [poly(regular(8, 0.4, start=22.5), "#ffffff"), poly(regular(8, 0.34, start=22.5), "#d62828")]
    shapes.append(box(0.0, 0.0, 0.42, 0.12, "#ffffff"))
    return sprite(shapes)


def runner():
    # Character 0: a round red bird seen from above, beak forward (+y).
    body, wing, belly = "#ff5a5f", "#d9434a", "#ffd9cc"
    shapes = [
        # Tail feathers behind the body.
        poly([(-0.13, -0.22), (0.0, -0.44), (0.0, -0.2)], INK),
        poly([(0.0, -0.2), (0.0, -0.44), (0.13, -0.22)], INK),
        # Wings peek out at the sides.
        ellipse(-0.3, -0.04, 0.1, 0.15, INK), ellipse(0.3, -0.04, 0.1, 0.15, INK),
        ellipse(-0.3, -0.04, 0.07, 0.12, wing), ellipse(0.3, -0.04, 0.07, 0.12, wing),
        # Body with a dark rim so it reads on any background.
        circle(0.0, 0.0, 0.33, INK),
        circle(0.0, 0.0, 0.3, body),
        circle(0.0, -0.08, 0.18, belly),
        # Cheeks.
        circle(-0.2, 0.04, 0.05, "#ff9aa2"), circle(0.2, 0.04, 0.05, "#ff9aa2"),
        # Eyes looking ahead.
        circle(-0.11, 0.12, 0.085, "#ffffff"), circle(0.11, 0.12, 0.085, "#ffffff"),
        circle(-0.1, 0.15, 0.045, INK), circle(0.1, 0.15, 0.045, INK),
        circle(-0.085, 0.17, 0.015, "#ffffff"), circle(0.115, 0.17, 0.015, "#ffffff"),
        # Beak.
        poly([(-0.075, 0.22), (0.075, 0.22), (0.0, 0.37)], "#ffb627"),
        poly([(-0.075, 0.22), (0.0, 0.22), (0.0, 0.37)], "#f29a12"),
    ]
    return sprite(shapes)


def runner_shadow():
    return sprite([ellipse(0.0, 0.0, 0.32, 0.3, "#00000040", 24)])


# ---------------------------------------------------------------------------
# The twenty characters. Each is drawn seen from above, facing +y like the
# runner it becomes, about 0.7 across (the runner's collider is 0.5): a body
# of its own shape and colour, the parts that make its silhouette (ears,
# horns, wings, fins) round it under one dark rim, and a face toward +y. At
# the default camera a character is about 100 pixels wide on a phone, so
# every one differs from the others in outline and main colour, not only in
# detail. "Runner<n>" is the runner's body, "Face<n>" the same drawing for
# the screens (the announcement and the character buttons).
# ---------------------------------------------------------------------------

def _eyes(style, y=0.12, dx=0.11, r=0.085):
    """Eyes looking ahead (+y)."""
    if style == "sleepy":
        return [box(-dx, y, 0.12, 0.035, INK), box(dx, y, 0.12, 0.035, INK)]
    if style == "visor":
        return rounded_box(0.0, y, 0.36, 0.12, 0.05, INK) + [box(-dx, y, 0.07, 0.05, "#7df9ff"),
                                                             box(dx, y, 0.07, 0.05, "#7df9ff")]
    shapes = []
    xs = (-dx, 0.0, dx) if style == "three" else (-dx, dx)
    for x in xs:
        rr = r * (0.8 if style == "three" else 1.0)
        if style == "ring":
            shapes.append(circle(x, y, rr * 1.45, "#ffb627"))
        shapes += [circle(x, y, rr, "#ffffff"), circle(x + 0.01, y + 0.03, rr * 0.53, INK),
                   circle(x + 0.025, y + 0.05, rr * 0.18, "#ffffff")]
    return shapes


def _mouth(style, y=-0.02, color=INK):
    if style == "smile":
        return arc(0.0, y + 0.07, 0.09, 0.06, 200.0, 340.0, color)
    if style == "grin":
        return [poly([(-0.1, y), (0.1, y), (0.07, y - 0.06), (-0.07, y - 0.06)], color),
                box(0.0, y - 0.012, 0.14, 0.02, "#ffffff")]
    if style == "o":
        return [circle(0.0, y - 0.02, 0.04, color)]
    if style == "beak":
        return [poly([(-0.075, y + 0.1), (0.075, y + 0.1), (0.0, y + 0.25)], "#ffb627"),
                poly([(-0.075, y + 0.1), (0.0, y + 0.1), (0.0, y + 0.25)], "#f29a12")]
    if style == "snout":
        return [ellipse(0.0, y, 0.1, 0.07, "#f7a1b5"), circle(-0.035, y, 0.018, "#b8546d"),
                circle(0.035, y, 0.018, "#b8546d")]
    if style == "nose":
        return [poly([(-0.04, y + 0.02), (0.04, y + 0.02), (0.0, y - 0.03)], INK)]
    return []


# Per character: body shape, body colour, shade, the parts round the body,
# the eyes and the mouth. Character 0 is the red bird of runner().
CHARACTERS = [
    None,
    ("round", "#4cc26b", "#2f9a4e", "frog", "big", "smile"),        # 1 frog, green
    ("round", "#ff9a3c", "#d9761d", "cat", "normal", "nose"),       # 2 cat, orange
    ("egg", "#2f3e5c", "#ffffff", "penguin", "normal", "beak"),     # 3 penguin, navy
    ("round", "#ffd23f", "#2b2d42", "bee", "normal", "smile"),      # 4 bee, yellow
    ("round", "#ff9ec4", "#f07aa8", "pig", "normal", "snout"),      # 5 pig, pink
    ("square", "#9aa8ba", "#6f7e93", "robot", "visor", "grin"),     # 6 robot, steel
    ("ghost", "#c9b6ff", "#9f86f0", "none", "normal", "o"),         # 7 ghost, lilac
    ("round", "#f26b21", "#ffffff", "fox", "normal", "nose"),       # 8 fox, rust
    ("round", "#fbfbfb", "#2b2d42", "panda", "patch", "nose"),      # 9 panda, white
    ("round", "#e63946", "#2b2d42", "ladybug", "normal", "smile"),  # 10 ladybug, red and black
    ("round", "#9b5de5", "#7b3fc4", "octopus", "big", "o"),         # 11 octopus, violet
    ("round", "#fff06a", "#f5d000", "chick", "normal", "beak"),     # 12 chick, lemon
    ("hex", "#2ec4b6", "#1a9a8e", "slime", "big", "smile"),         # 13 slime, teal
    ("round", "#b0b7c3", "#8a93a3", "mouse", "normal", "snout"),    # 14 mouse, grey
    ("round", "#8d5a3b", "#f2d2a9", "owl", "ring", "beak"),         # 15 owl, brown
    ("round", "#a6e22e", "#7cb518", "alien", "three", "o"),         # 16 alien, lime
    ("round", "#f4ecff", "#ffb3d1", "bunny", "normal", "nose"),     # 17 bunny, snow
    ("star", "#ffc93c", "#e89a1c", "none", "normal", "smile"),      # 18 star, gold
    ("round", "#3a86ff", "#ffc93c", "crown", "normal", "grin"),     # 19 king, royal blue
]


def _body(shape, color):
    if shape == "square":
        return rounded_box(0.0, 0.0, 0.58, 0.58, 0.14, color)
    if shape == "hex":
        return [poly(regular(6, 0.34, start=90.0), color)]
    if shape == "star":
        return star(5, 0.42, 0.24, color, 0.0, -0.01)
    if shape == "egg":
        return [ellipse(0.0, 0.0, 0.27, 0.33, color, 24)]
    if shape == "ghost":
        # A round head and a hem of three scallops trailing behind.
        return [circle(0.0, 0.04, 0.29, color), box(0.0, -0.12, 0.58, 0.2, color)] + [
            circle(x, -0.22, 0.1, color) for x in (-0.19, 0.0, 0.19)]
    return [circle(0.0, 0.0, 0.3, color)]


def _parts(kind, color, shade):
    """(behind the body, on the body): the parts that shape the outline and
    the markings over the body."""
    behind, over = [], []
    if kind == "frog":
        behind = [circle(-0.15, 0.22, 0.12, color), circle(0.15, 0.22, 0.12, color)]
        over = [ellipse(0.0, -0.1, 0.17, 0.1, "#a8e6a1")]
    elif kind in ("cat", "fox"):
        for s in (-1, 1):
            behind.append(poly([(s * 0.08, 0.26), (s * 0.3, 0.16), (s * 0.27, 0.44)], color))
        if kind == "fox":
            over = [ellipse(-0.14, -0.04, 0.1, 0.08, shade), ellipse(0.14, -0.04, 0.1, 0.08, shade)]
            behind.append(ellipse(0.0, -0.36, 0.1, 0.14, color))
        else:
            for s in (-1, 1):
                over += stroke((s * 0.14, -0.02), (s * 0.3, 0.0), 0.02, INK, caps=False)
                over += stroke((s * 0.14, -0.06), (s * 0.29, -0.09), 0.02, INK, caps=False)
    elif kind == "penguin":
        behind = [ellipse(-0.28, -0.04, 0.07, 0.16, color), ellipse(0.28, -0.04, 0.07, 0.16, color)]
        over = [ellipse(0.0, -0.06, 0.18, 0.22, shade)]
    elif kind == "bee":
        behind = [ellipse(-0.28, -0.08, 0.15, 0.1, "#e6f6ff"), ellipse(0.28, -0.08, 0.15, 0.1, "#e6f6ff")]
        behind += stroke((-0.08, 0.26), (-0.14, 0.4), 0.03, INK) + stroke((0.08, 0.26), (0.14, 0.4), 0.03, INK)
        over = [box(0.0, -0.08, 0.56, 0.07, shade), box(0.0, -0.2, 0.44, 0.06, shade)]
    elif kind == "pig":
        for s in (-1, 1):
            behind.append(poly([(s * 0.12, 0.24), (s * 0.3, 0.18), (s * 0.28, 0.34)], shade))
    elif kind == "robot":
        behind = stroke((0.0, 0.28), (0.0, 0.4), 0.035, INK, caps=False) + [circle(0.0, 0.42, 0.05, "#ff5a5f")]
        behind += [box(-0.31, 0.0, 0.08, 0.2, shade), box(0.31, 0.0, 0.08, 0.2, shade)]
        over = [box(-0.14, -0.2, 0.06, 0.06, "#ffd23f"), box(0.0, -0.2, 0.06, 0.06, "#2dbe6c"),
                box(0.14, -0.2, 0.06, 0.06, "#ff5a5f")]
    elif kind == "panda":
        behind = [circle(-0.22, 0.22, 0.1, shade), circle(0.22, 0.22, 0.1, shade)]
    elif kind == "ladybug":
        behind = [ellipse(0.0, 0.24, 0.2, 0.14, shade)]
        over = [box(0.0, -0.12, 0.02, 0.3, shade)] + [circle(x, y, 0.05, shade) for (x, y) in
                                                       ((-0.15, -0.05), (0.15, -0.05), (-0.1, -0.2), (0.1, -0.2))]
    elif kind == "octopus":
        behind = [circle(0.33 * math.cos(math.radians(a)), 0.33 * math.sin(math.radians(a)), 0.08, shade)
                  for a in (190, 215, 240, 270, 300, 325, 350)]
    elif kind == "chick":
        behind = [ellipse(0.0, 0.33, 0.05, 0.09, shade), ellipse(-0.06, 0.31, 0.04, 0.07, shade)]
        behind += [ellipse(-0.28, -0.06, 0.07, 0.12, shade), ellipse(0.28, -0.06, 0.07, 0.12, shade)]
    elif kind == "slime":
        over = [ellipse(-0.15, 0.18, 0.06, 0.04, "#ffffffb0")]
    elif kind == "mouse":
        behind = [circle(-0.24, 0.2, 0.14, color), circle(0.24, 0.2, 0.14, color)]
        over = [circle(-0.24, 0.2, 0.08, "#f7a1b5"), circle(0.24, 0.2, 0.08, "#f7a1b5")]
        behind += stroke((0.0, -0.28), (0.08, -0.44), 0.03, shade)
    elif kind == "owl":
        for s in (-1, 1):
            behind.append(poly([(s * 0.1, 0.26), (s * 0.28, 0.2), (s * 0.24, 0.4)], color))
        over = [ellipse(0.0, -0.12, 0.16, 0.14, shade)]
    elif kind == "alien":
        behind = stroke((-0.12, 0.26), (-0.2, 0.42), 0.03, INK) + stroke((0.12, 0.26), (0.2, 0.42), 0.03, INK)
        behind += [circle(-0.2, 0.43, 0.05, shade), circle(0.2, 0.43, 0.05, shade)]
    elif kind == "bunny":
        behind = [ellipse(-0.11, 0.36, 0.08, 0.2, color), ellipse(0.11, 0.36, 0.08, 0.2, color)]
        over = [ellipse(-0.11, 0.38, 0.04, 0.13, shade), ellipse(0.11, 0.38, 0.04, 0.13, shade),
                circle(-0.19, 0.0, 0.05, shade), circle(0.19, 0.0, 0.05, shade)]
    elif kind == "crown":
        # A crown: a band and three points.
        behind = [box(0.0, 0.27, 0.4, 0.1, shade), poly([(-0.2, 0.3), (-0.1, 0.32), (-0.22, 0.42)], shade),
                  poly([(-0.08, 0.31), (0.08, 0.31), (0.0, 0.44)], shade),
                  poly([(0.1, 0.32), (0.2, 0.3), (0.22, 0.42)], shade)]
        over = [circle(-0.19, 0.02, 0.045, "#ff9aa2"), circle(0.19, 0.02, 0.045, "#ff9aa2")]
    return behind, over


def character_shapes(n):
    """Character n's drawing, facing +y."""
    if n == 0:
        return runner()["shapes"]
    shape, color, shade, kind, eyes, mouth = CHARACTERS[n]
    behind, over = _parts(kind, color, shade)
    shapes = rimmed(behind + _body(shape, color), 0.035)
    shapes += over
    if kind == "panda":
        shapes += [ellipse(-0.11, 0.11, 0.09, 0.11, shade), ellipse(0.11, 0.11, 0.09, 0.11, shade)]
    shapes += _eyes(eyes)
    shapes += _mouth(mouth, y=0.02 if mouth == "beak" else 0.0)
    return shapes


def ui_picked():
    """The mark of a picked character on its round button: a green ring
    round the face and a tick badge at its top right."""
    shapes = ring(0.0, 0.0, 0.5, 0.43, GREEN, 40)
    shapes += [circle(0.34, 0.34, 0.17, "#ffffff"), circle(0.34, 0.34, 0.14, GREEN)]
    shapes += polyline([(0.27, 0.35), (0.32, 0.29), (0.42, 0.41)], 0.04, "#ffffff")
    return sprite(shapes, size=(1.0, 1.0))


def character_sprites():
    """Runner1 to Runner19 (Runner0 is runner()), Face0 to Face19 and the
    picked mark of the character buttons."""
    s = {"UiPicked": ui_picked()}
    for n in range(20):
        shapes = character_shapes(n)
        if n:
            s["Runner%d" % n] = sprite(shapes)
        s["Face%d" % n] = framed(shapes, 0.04)
    return s


def decor(i):
    """Decorative polygon of scheme entry i: triangle, square, pentagon,
    hexagon, heptagon, octagon and a five-pointed star, each a soft tint
    with a stronger rim."""
    tint = DECOR_TINTS[i]
    r = 0.5
    if i < 6:
        corners = regular(i + 3, r, start=90.0 if i != 1 else 45.0)
        return sprite([poly(corners, tint + FILL_ALPHA)] + outline(corners, 0.07, tint + RIM_ALPHA))
    shapes = star(5, r, r * 0.45, tint + FILL_ALPHA)
    # The star's rim: the band between the star and a copy shrunk to 80 %,
    # one trapezoid per side, so neighbouring pieces meet without overlap.
    outer = regular(5, r, start=90.0)
    inner = regular(5, r * 0.45, start=126.0)
    outline_pts = []
    for j in range(5):
        outline_pts += [outer[j], inner[j]]
    shrunk = [(x * 0.8, y * 0.8) for (x, y) in outline_pts]
    for j in range(10):
        k = (j + 1) % 10
        shapes.append(poly([outline_pts[j], outline_pts[k], shrunk[k], shrunk[j]], tint + RIM_ALPHA))
    return sprite(shapes)


def snail_background():
    """The snail scheme's backdrop: a scatter of shells and leaves over a
    7 x 12 unit field, enough to cover the snail close-up's wider view."""
    rng = random.Random("tapway-art:snail-background")
    shapes = []
    placed = []
    w, h = 7.0, 12.0
    tries = 0
    while len(placed) < 22 and tries < 2000:
        tries += 1
        x, y = rng.uniform(-w / 2 + 0.4, w / 2 - 0.4), rng.uniform(-h / 2 + 0.4, h / 2 - 0.4)
        r = rng.uniform(0.22, 0.42)
        if any(math.hypot(x - px, y - py) < r + pr + 0.35 for (px, py, pr) in placed):
            continue
        placed.append((x, y, r))
    for n, (x, y, r) in enumerate(placed):
        if n % 3 == 2:
            # A leaf: two convex halves either side of its vein.
            a = rng.uniform(0, TAU)
            ca, sa = math.cos(a), math.sin(a)

            def at(u, v):
                return (x + ca * u - sa * v, y + sa * u + ca * v)
            half1 = [at(-r, 0), at(-r * 0.4, r * 0.45), at(r * 0.4, r * 0.45), at(r, 0)]
            half2 = [at(-r, 0), at(r, 0), at(r * 0.4, -r * 0.45), at(-r * 0.4, -r * 0.45)]
            shapes.append(poly(half1, "#ffffff22"))
            shapes.append(poly(half2, "#ffffff18"))
        else:
            # A shell: a spiral suggested by three nested circles drifting
            # to one side, plus a ring rim.
            shapes.append(circle(x, y, r, "#ffffff1c"))
            shapes += ring(x, y, r, r * 0.84, "#ffffff30", 20)
            shapes.append(circle(x + r * 0.18, y + r * 0.1, r * 0.55, "#ffffff1c"))
            shapes.append(circle(x + r * 0.3, y + r * 0.16, r * 0.25, "#ffffff26"))
    return sprite(shapes, size=(w, h))


def speaker(on):
    # Sound toggle icons for the HUD: a speaker with waves, or struck out.
    white = "#ffffff"
    shapes = [circle(0.0, 0.0, 0.4, "#00000030"), box(-0.22, 0.0, 0.16, 0.24, white), poly([(-0.16, -0.12), (0.02, -0.3), (0.02, 0.3), (-0.16, 0.12)], white)]
    if on:
        for r0, r1 in ((0.14, 0.2), (0.27, 0.33)):
            segs = 8
            for i in range(segs):
                a0 = math.radians(-45 + 90.0 * i / segs)
                a1 = math.radians(-45 + 90.0 * (i + 1) / segs)
                shapes.append(poly([(0.06 + r0 * math.cos(a0), r0 * math.sin(a0)),
                                    (0.06 + r1 * math.cos(a0), r1 * math.sin(a0)),
                                    (0.06 + r1 * math.cos(a1), r1 * math.sin(a1)),
                                    (0.06 + r0 * math.cos(a1), r0 * math.sin(a1))], white))
    else:
        d = 0.035
        for (ax, ay, bx, by) in ((0.12, -0.13, 0.38, 0.13), (0.12, 0.13, 0.38, -0.13)):
            nx, ny = (by - ay), -(bx - ax)
            k = d / math.hypot(nx, ny)
            nx, ny = nx * k, ny * k
            shapes.append(poly([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)], white))
    return sprite(shapes, size=(0.8, 0.8))


# ---------------------------------------------------------------------------
# Screens: menus, level map, panels. A UI Image fits a sprite's "size" box
# into its rect keeping its proportions, so every one of these has a box and
# the box, not the drawing, sets its proportions. Backgrounds (tile, panel,
# button, circle) are white with a light grey lip so the scene tints them:
# the tint gives the face, the lip comes out one shade darker.
# ---------------------------------------------------------------------------

WHITE = "#ffffff"
LIP = "#d5d9e0"
GOLD = "#ffc93c"
GOLD_DARK = "#e89a1c"
GOLD_LIGHT = "#fff0a8"
STEEL = "#c3cad6"
SKIN = "#ffd3b4"
SKIN_DARK = "#eeae88"


def lipped(make, lip=0.06):
    """A tintable background: the shape in grey a little low, the same shape
    in white a little high, inside one box."""
    return make(-lip / 2, LIP) + make(lip / 2, WHITE)


def ui_level_tile():
    return sprite(lipped(lambda dy, c: rounded_box(0.0, dy, 1.0, 0.94, 0.2, c)), size=(1.0, 1.0))


def ui_panel():
    return sprite(lipped(lambda dy, c: rounded_box(0.0, dy, 5.0, 5.9, 0.36, c), 0.1), size=(5.0, 6.0))


def ui_button():
    return sprite(lipped(lambda dy, c: rounded_box(0.0, dy, 3.0, 0.92, 0.46, c), 0.08), size=(3.0, 1.0))


def ui_circle():
    return sprite(lipped(lambda dy, c: [circle(0.0, dy, 0.47, c)]), size=(1.0, 1.0))


def ui_lock():
    # A padlock: steel shackle, gold body, dark keyhole, all in one rim.
    shackle = arc(0.0, 0.1, 0.23, 0.13, 0.0, 180.0, STEEL)
    shackle += [rect(-0.23, -0.04, 0.1, 0.14, STEEL), rect(0.13, -0.04, 0.1, 0.14, STEEL)]
    body = rounded_box(0.0, -0.2, 0.66, 0.5, 0.1, GOLD)
    shapes = rimmed(shackle + body, 0.045)
    shapes += [box(0.0, -0.41, 0.56, 0.06, GOLD_DARK), box(0.0, -0.02, 0.5, 0.05, GOLD_LIGHT)]
    shapes += [circle(0.0, -0.15, 0.075, INK), poly([(-0.04, -0.18), (0.04, -0.18), (0.055, -0.33), (-0.055, -0.33)], INK)]
    return sprite(shapes, size=(0.8, 1.0))


def ui_marker():
    # A map pin in the runner's red, with the runner's face in its window.
    # The point is tangent to the head circle: from a tip 0.6 below the
    # centre of a 0.3 circle the tangents touch it 60 degrees either side.
    cy, r, tip = 0.14, 0.3, -0.46
    a = math.acos(r / (cy - tip))
    touch = [(r * math.cos(-math.pi / 2 + s * a), cy + r * math.sin(-math.pi / 2 + s * a)) for s in (-1, 1)]
    pin = [circle(0.0, cy, r, "#ff5a5f"), poly([touch[0], touch[1], (0.0, tip)], "#ff5a5f")]
    shapes = rimmed(pin, 0.04)
    shapes += [circle(0.0, cy, 0.2, "#ffffff"),
               circle(-0.075, cy + 0.04, 0.045, INK), circle(0.075, cy + 0.04, 0.045, INK),
               circle(-0.06, cy + 0.06, 0.014, "#ffffff"), circle(0.09, cy + 0.06, 0.014, "#ffffff"),
               poly([(-0.05, cy - 0.04), (0.05, cy - 0.04), (0.0, cy - 0.13)], "#ffb627")]
    return sprite(shapes, size=(0.76, 1.0))


def sparkle(cx, cy, r, color):
    """A four-pointed glint."""
    t = r * 0.28
    return [poly([(cx - t, cy), (cx, cy + r), (cx + t, cy), (cx, cy - r)], color),
            poly([(cx - r, cy), (cx, cy + t), (cx + r, cy), (cx, cy - t)], color)]


def ui_badge():
    # All diamonds of a level: the diamond on a white disc in a gem-blue rim.
    shapes = [circle(0.0, 0.0, 0.48, GEM_DARK), circle(0.0, 0.0, 0.4, "#ffffff")]
    shapes += placed(diamond_shapes(), 0.0, 0.04, 1.35)
    return sprite(shapes, size=(1.0, 1.0))


def ui_diamond_big():
    shapes = placed(diamond_shapes(), 0.0, 0.07, 2.0)
    shapes += sparkle(-0.44, 0.3, 0.1, "#ffffff") + sparkle(0.47, -0.12, 0.08, "#ffffff")
    shapes += sparkle(0.36, 0.42, 0.05, "#ffffff")
    return sprite(shapes, size=(1.2, 1.0))


def ui_cup():
    bowl = [(-0.3, 0.44), (0.3, 0.44), (0.28, 0.22), (0.2, 0.06), (0.08, -0.02),
            (-0.08, -0.02), (-0.2, 0.06), (-0.28, 0.22)]
    parts = [poly(bowl, GOLD)]
    parts += arc(0.27, 0.25, 0.16, 0.09, -80.0, 90.0, GOLD) + arc(-0.27, 0.25, 0.16, 0.09, 90.0, 260.0, GOLD)
    parts += [poly([(-0.06, -0.02), (0.06, -0.02), (0.09, -0.24), (-0.09, -0.24)], GOLD)]
    parts += [box(0.0, -0.28, 0.34, 0.1, GOLD), box(0.0, -0.39, 0.5, 0.12, GOLD)]
    shapes = rimmed(parts, 0.04)
    # The shaded right of the bowl, a shine on its left, a star on its front.
    shapes += [poly([(0.1, 0.44), (0.3, 0.44), (0.28, 0.22), (0.2, 0.06), (0.08, -0.02)], GOLD_DARK),
               poly([(-0.22, 0.4), (-0.15, 0.4), (-0.14, 0.16), (-0.2, 0.12)], GOLD_LIGHT),
               box(0.0, -0.39, 0.5, 0.04, GOLD_DARK)]
    shapes += star(5, 0.1, 0.045, GOLD_LIGHT, 0.0, 0.22)
    return sprite(shapes, size=(1.0, 1.0))


def ui_help_hand():
    # A hand tapping: the index finger up, a ripple spreading from its tip.
    tip = (-0.06, 0.34)
    # The ripple is the green of the block ahead, the game's "tap now".
    shapes = ring(tip[0], tip[1], 0.36, 0.32, GREEN + "80", 32) + ring(tip[0], tip[1], 0.23, 0.18, GREEN, 28)
    hand = [box(-0.06, 0.16, 0.17, 0.36, SKIN), circle(-0.06, 0.34, 0.085, SKIN)]
    # Three folded fingers and the thumb across the palm.
    hand += [circle(0.08, 0.04, 0.08, SKIN), circle(0.19, 0.01, 0.075, SKIN), circle(0.28, -0.04, 0.07, SKIN)]
    hand += rounded_box(0.1, -0.18, 0.5, 0.4, 0.14, SKIN)
    thumb = [(x * 0.08, y * 0.17) for (x, y) in regular(18, 1.0)]
    hand += [poly(rotated(thumb, 50.0, -0.19, -0.08), SKIN)]
    shapes += rimmed(hand, 0.04)
    # The nail, and the creases between the folded fingers.
    shapes.append(box(-0.06, 0.36, 0.07, 0.05, "#ffffff80"))
    for (x, y) in ((0.135, 0.02), (0.235, -0.02)):
        shapes += stroke((x, y + 0.03), (x, y - 0.05), 0.022, SKIN_DARK)
    shapes += rimmed([box(0.1, -0.5, 0.52, 0.18, "#3d5a80")], 0.04)
    return framed(shapes, 0.05)


# The title: "TAPWAY" in block letters on a grid 5 cells high, each letter a
# few convex pieces, then scaled down to the sprite. Widths in cells.
LETTERS = {
    "T": (3, [[(0, 4), (3, 4), (3, 5), (0, 5)], [(1, 0), (2, 0), (2, 4), (1, 4)]]),
    "A": (3, [[(0, 0), (1, 0), (1, 5), (0, 4)], [(2, 0), (3, 0), (3, 4), (2, 5)],
              [(1, 4), (2, 4), (2, 5), (1, 5)], [(1, 1.7), (2, 1.7), (2, 2.7), (1, 2.7)]]),
    "P": (3, [[(0, 0), (1, 0), (1, 5), (0, 5)], [(1, 4), (2.2, 4), (2.2, 5), (1, 5)],
              [(1, 1.7), (2.2, 1.7), (2.2, 2.7), (1, 2.7)],
              [(2.2, 1.7), (2.6, 1.7), (3, 2.1), (3, 4.6), (2.6, 5), (2.2, 5)]]),
    "W": (4, [[(0, 0.7), (0.7, 0), (1, 0), (1, 5), (0, 5)], [(3, 0), (3.3, 0), (4, 0.7), (4, 5), (3, 5)],
              [(1, 0), (3, 0), (3, 1), (1, 1)], [(1.5, 1), (2.5, 1), (2.5, 3.4), (1.5, 3.4)]]),
    "Y": (3, [[(0, 3.4), (1, 2.4), (1, 5), (0, 5)], [(2, 2.4), (3, 3.4), (3, 5), (2, 5)],
              [(1, 0), (2, 0), (2, 3.4), (1, 3.4)]]),
}


def ui_title():
    word, gap, cell = "TAPWAY", 0.55, 0.17
    width = sum(LETTERS[ch][0] for ch in word) + gap * (len(word) - 1)
    x0 = -width * cell / 2
    faces = []
    x = 0.0
    for i, ch in enumerate(word):
        w, pieces = LETTERS[ch]
        # Alternate letters sit a little high, as if hopping.
        lift = 0.05 if i % 2 else 0.0
        for pts in pieces:
            faces.append(poly([(x0 + (x + px) * cell, 0.02 + lift + py * cell) for (px, py) in pts], "#ffffff"))
        x += w + gap
    # A dark rim that sinks below the letters reads as a drop shadow.
    shadow = [grown(placed([f], 0.0, -0.07)[0], 0.045, INK) for f in faces]
    rim = [grown(f, 0.045, INK) for f in faces]
    shapes = shadow + rim + faces
    # Under the word, the road: a row of path tiles ending in a green arrow
    # tile that turns it right, and the runner setting off along it.
    t, n, ry = 0.27, 9, -0.3
    rx0 = -n * t / 2
    road = [box(rx0 + (i + 0.5) * t, ry, t - 0.035, t - 0.035, TILE if i < n - 1 else GREEN_FACE) for i in range(n)]
    shapes += rimmed(road, 0.035)
    ex = rx0 + (n - 0.5) * t
    shapes += [box(ex - 0.035, ry, 0.08, 0.05, GREEN), poly([(ex + 0.0, ry - 0.075), (ex + 0.08, ry), (ex + 0.0, ry + 0.075)], GREEN)]
    shapes += placed(runner()["shapes"], rx0 + 1.5 * t, ry, 0.62, -90.0)
    return framed(shapes, 0.05)


# ---------------------------------------------------------------------------
# Icons: white glyphs on a transparent 1 x 1 box, to sit on a coloured
# button; the glyph keeps about 0.15 clear at each side.
# ---------------------------------------------------------------------------

def icon(shapes):
    return sprite(shapes, size=(1.0, 1.0))


def icon_play():
    return icon(soft([(-0.16, -0.26), (0.28, 0.0), (-0.16, 0.26)], 0.06, WHITE))


def icon_pause():
    return icon(rounded_box(-0.11, 0.0, 0.13, 0.5, 0.04, WHITE) + rounded_box(0.11, 0.0, 0.13, 0.5, 0.04, WHITE))


def icon_replay():
    # A ring turning anticlockwise, its head at the top right.
    a1 = 400.0
    a0 = 125.0
    shapes = arc(0.0, -0.02, 0.3, 0.19, a0, a1, WHITE)
    shapes.append(circle(0.245 * math.cos(math.radians(a0)), -0.02 + 0.245 * math.sin(math.radians(a0)), 0.055, WHITE))
    u = math.radians(a1)
    radial = (math.cos(u), math.sin(u))
    tangent = (-radial[1], radial[0])
    c = (0.245 * radial[0], -0.02 + 0.245 * radial[1])
    head = [(c[0] + radial[0] * 0.16, c[1] + radial[1] * 0.16),
            (c[0] + tangent[0] * 0.19, c[1] + tangent[1] * 0.19),
            (c[0] - radial[0] * 0.16, c[1] - radial[1] * 0.16)]
    shapes += soft(head, 0.02, WHITE)
    return icon(shapes)


def icon_map():
    # A map folded in three, the middle panel turned from the light.
    shapes = []
    for i in range(3):
        xa, xb = -0.36 + 0.24 * i + 0.012, -0.12 + 0.24 * i - 0.012
        if i % 2 == 0:
            pts = [(xa, -0.26), (xb, -0.32), (xb, 0.26), (xa, 0.32)]
        else:
            pts = [(xa, -0.32), (xb, -0.26), (xb, 0.32), (xa, 0.26)]
        shapes.append(poly(pts, WHITE if i != 1 else "#ffffffa8"))
    return icon(shapes)


def icon_zoom():
    # A magnifier with a minus: zoom out.
    shapes = ring(-0.06, 0.06, 0.27, 0.18, WHITE, 32)
    shapes += stroke((0.14, -0.14), (0.32, -0.32), 0.13, WHITE)
    shapes.append(box(-0.06, 0.06, 0.2, 0.07, WHITE))
    return icon(shapes)


def icon_character():
    return icon([circle(0.0, 0.18, 0.14, WHITE)] + rounded_box(0.0, -0.2, 0.54, 0.3, 0.14, WHITE))


def icon_snail():
    shapes = stroke((-0.34, -0.25), (0.26, -0.25), 0.12, WHITE)
    shapes += stroke((0.26, -0.25), (0.3, -0.02), 0.12, WHITE)
    shapes += stroke((0.28, 0.0), (0.22, 0.2), 0.035, WHITE) + [circle(0.22, 0.2, 0.04, WHITE)]
    shapes += stroke((0.33, 0.0), (0.37, 0.2), 0.035, WHITE) + [circle(0.37, 0.2, 0.04, WHITE)]
    # The shell on its back: a rim round a curl.
    shapes += ring(-0.06, 0.02, 0.24, 0.16, WHITE, 28)
    shapes += arc(-0.06, 0.02, 0.12, 0.06, -90.0, 180.0, WHITE)
    return icon(shapes)


def icon_back():
    return icon(stroke((-0.1, 0.0), (0.28, 0.0), 0.12, WHITE) + soft([(-0.3, 0.0), (-0.04, 0.24), (-0.04, -0.24)], 0.04, WHITE))


def icon_chevron(direction):
    d = direction
    return icon(polyline([(-0.09 * d, 0.27), (0.12 * d, 0.0), (-0.09 * d, -0.27)], 0.15, WHITE))


def icon_options():
    # A gear of eight teeth round a hole.
    shapes = ring(0.0, 0.0, 0.25, 0.11, WHITE, 32)
    for i in range(8):
        shapes.append(poly(rotated([(0.2, -0.07), (0.35, -0.05), (0.35, 0.05), (0.2, 0.07)], 45.0 * i + 22.5), WHITE))
    return icon(shapes)


def icon_full_screen():
    shapes = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            shapes += polyline([(sx * 0.32, sy * 0.1), (sx * 0.32, sy * 0.32), (sx * 0.1, sy * 0.32)], 0.1, WHITE)
    return icon(shapes)


def icon_home():
    shapes = soft([(-0.32, 0.02), (0.32, 0.02), (0.0, 0.32)], 0.04, WHITE)
    # The walls round a door.
    shapes += [rect(-0.24, -0.34, 0.17, 0.38, WHITE), rect(0.07, -0.34, 0.17, 0.38, WHITE),
               rect(-0.07, -0.1, 0.14, 0.14, WHITE)]
    return icon(shapes)


def icon_close():
    return icon(stroke((-0.24, -0.24), (0.24, 0.24), 0.13, WHITE) + stroke((-0.24, 0.24), (0.24, -0.24), 0.13, WHITE))


def icon_share():
    a, b, c = (0.2, 0.24), (-0.2, 0.0), (0.2, -0.24)
    shapes = stroke(b, a, 0.06, WHITE, False) + stroke(b, c, 0.06, WHITE, False)
    shapes += [circle(x, y, 0.11, WHITE) for (x, y) in (a, b, c)]
    return icon(shapes)


def icon_star():
    return icon(star(5, 0.38, 0.17, WHITE, 0.0, -0.03))


def icon_more():
    shapes = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            shapes += rounded_box(sx * 0.17, sy * 0.17, 0.26, 0.26, 0.07, WHITE)
    return icon(shapes)


def icon_watch():
    # Watch a replay: a play sign in a ring, like a film frame.
    shapes = ring(0.0, 0.0, 0.36, 0.28, WHITE, 32)
    shapes += soft([(-0.09, -0.15), (0.17, 0.0), (-0.09, 0.15)], 0.04, WHITE)
    return icon(shapes)


def icon_quit():
    # The power sign: a ring open at the top and a bar through the gap.
    shapes = arc(0.0, -0.03, 0.31, 0.2, 125.0, 415.0, WHITE, caps=True)
    shapes += stroke((0.0, 0.0), (0.0, 0.32), 0.11, WHITE)
    return icon(shapes)


# ---------------------------------------------------------------------------
# In the world.
# ---------------------------------------------------------------------------

def flag():
    # The progress flag, seen standing: the pole's foot is the pivot, so it
    # stands where it is put. Gold like the start block, since it is where
    # the next attempt starts; two halves of the cloth make the wave.
    pole = [rect(-0.03, 0.0, 0.06, 0.96, STEEL), circle(0.0, 0.97, 0.05, GOLD)]
    cloth = [poly([(0.03, 0.92), (0.28, 0.96), (0.28, 0.64), (0.03, 0.6)], GOLD),
             poly([(0.28, 0.96), (0.52, 0.9), (0.52, 0.58), (0.28, 0.64)], GOLD_DARK)]
    shapes = [ellipse(0.0, 0.0, 0.16, 0.07, "#00000040", 20)]
    shapes += rimmed(pole + cloth, 0.03)
    shapes += star(5, 0.08, 0.036, "#ffffff", 0.2, 0.78)
    return sprite(shapes)


def x_dead():
    # Where the runner died: a red cross in a dark rim, about 0.6 across.
    cross = stroke((-0.2, -0.2), (0.2, 0.2), 0.15, DANGER) + stroke((-0.2, 0.2), (0.2, -0.2), 0.15, DANGER)
    shapes = rimmed(cross, 0.04)
    shapes += stroke((-0.17, 0.17), (-0.08, 0.08), 0.05, DANGER_LIGHT)
    return sprite(shapes)


# ---------------------------------------------------------------------------
# The snail: the runner a player continues with after a death, and its
# pictures on the game-over screen.
# ---------------------------------------------------------------------------

SNAIL_FOOT = "#b5d96a"
SNAIL_FOOT_DARK = "#8fb84a"
SNAIL_SHELL = "#f4a259"
SNAIL_SHELL_DARK = "#c8603a"
SNAIL_SHELL_LIGHT = "#ffd08a"


def snail_shapes():
    """Seen from above, heading +y: a long foot, the head in front with two
    eye stalks, and a big round shell with a curl on its back. The dark rim
    keeps it readable on every scheme colour; it is longer than the runner
    and rounder, so it reads as the slow one at a glance."""
    foot = [ellipse(0.0, 0.0, 0.17, 0.42, SNAIL_FOOT, 24), ellipse(0.0, 0.27, 0.13, 0.13, SNAIL_FOOT, 16)]
    stalks = stroke((-0.06, 0.33), (-0.14, 0.5), 0.05, SNAIL_FOOT) + stroke((0.06, 0.33), (0.14, 0.5), 0.05, SNAIL_FOOT)
    shell = [circle(0.0, -0.08, 0.27, SNAIL_SHELL)]
    shapes = rimmed(foot + stalks + shell, 0.035)
    # A lighter sole along the middle of the foot, behind the shell.
    shapes.append(ellipse(0.0, 0.05, 0.07, 0.3, SNAIL_FOOT_DARK, 16))
    shapes.append(circle(0.0, -0.08, 0.27, SNAIL_SHELL))
    # The curl: a band turning inward, and its centre.
    shapes += arc(0.0, -0.08, 0.21, 0.16, 0.0, 300.0, SNAIL_SHELL_DARK)
    shapes += arc(0.02, -0.06, 0.12, 0.08, 120.0, 400.0, SNAIL_SHELL_DARK)
    shapes.append(circle(0.03, -0.05, 0.04, SNAIL_SHELL_DARK))
    shapes.append(circle(-0.1, 0.03, 0.045, SNAIL_SHELL_LIGHT))
    # Eyes on the stalks' tips, looking ahead.
    for x in (-0.14, 0.14):
        shapes += [circle(x, 0.5, 0.06, INK), circle(x, 0.5, 0.045, "#ffffff"), circle(x, 0.515, 0.022, INK)]
    return shapes


def icon_video():
    # A screen with a play sign in it: watch a video.
    shapes = outline([(-0.36, -0.26), (0.36, -0.26), (0.36, 0.26), (-0.36, 0.26)], 0.07, WHITE)
    shapes += soft([(-0.08, -0.13), (0.14, 0.0), (-0.08, 0.13)], 0.03, WHITE)
    return icon(shapes)


def snail_sprites():
    return {
        "Snail": sprite(snail_shapes()),
        "SnailShadow": sprite([ellipse(0.0, -0.02, 0.3, 0.46, "#00000040", 24)]),
        "UiSnailBig": framed(snail_shapes(), 0.05),
        "IconVideo": icon_video(),
    }


def all_sprites():
    s = {
        "Ground": ground(),
        "Arrow": arrow(),
        "GreenArrow": green_arrow(),
        "JumpPad": jump_pad(),
        "Diamond": diamond(),
        "Saw": saw(),
        "Spikes": spikes(),
        "StartBlock": start_block(),
        "Finish": finish(),
        "Crate": crate(),
        "Stop": stop_sign(),
        "Runner0": runner(),
        "RunnerShadow": runner_shadow(),
        "BackgroundSnail": snail_background(),
        "SoundOn": speaker(True),
        "SoundOff": speaker(False),
        "UiLock": ui_lock(),
        "UiMarker": ui_marker(),
        "UiBadge": ui_badge(),
        "UiCup": ui_cup(),
        "UiLevelTile": ui_level_tile(),
        "UiPanel": ui_panel(),
        "UiButton": ui_button(),
        "UiCircle": ui_circle(),
        "UiTitle": ui_title(),
        "UiHelpHand": ui_help_hand(),
        "UiDiamondBig": ui_diamond_big(),
        "IconPlay": icon_play(),
        "IconPause": icon_pause(),
        "IconReplay": icon_replay(),
        "IconMap": icon_map(),
        "IconZoom": icon_zoom(),
        "IconCharacter": icon_character(),
        "IconSnail": icon_snail(),
        "IconBack": icon_back(),
        "IconPrev": icon_chevron(-1),
        "IconNext": icon_chevron(1),
        "IconOptions": icon_options(),
        "IconFullScreen": icon_full_screen(),
        "IconHome": icon_home(),
        "IconClose": icon_close(),
        "IconShare": icon_share(),
        "IconStar": icon_star(),
        "IconMore": icon_more(),
        "IconQuit": icon_quit(),
        "IconWatch": icon_watch(),
        "Flag": flag(),
        "XDead": x_dead(),
    }
    for name, color in MARKERS.items():
        s["Marker" + name] = marker(color, name.endswith("Blur"))
    for i in range(7):
        s["daGiac%d" % i] = decor(i)
    s.update(snail_sprites())
    for name, spr in colour_blind_blocks().items():
        s[name + "CB"] = spr
    s.update(character_sprites())
    return s


# ---------------------------------------------------------------------------
# The desktop icon: the runner at the turn of a short path, on the green of
# the first colour scheme, written as SVG (the desktop scales it to every
# size it shows).
# ---------------------------------------------------------------------------

ICON_BACKGROUND = "#3fa877"


def desktop_icon_shapes():
    """Shapes in a 1 x 1 box around the centre, y up."""
    shapes = rounded_box(0.0, 0.0, 1.0, 1.0, 0.2, ICON_BACKGROUND)
    k, dx = 0.24, -0.1
    # The path comes up from the bottom and turns right at a green arrow;
    # the runner heads up to it.
    for y in (-0.52, -0.28, -0.04):
        shapes += placed(ground()["shapes"], dx - 0.12, y, k)
    shapes += placed(green_arrow()["shapes"], dx - 0.12, 0.2, k, -90.0)
    for x in (0.12, 0.36):
        shapes += placed(ground()["shapes"], dx + x, 0.2, k)
    shapes += placed(runner()["shapes"], dx - 0.12, -0.12, 0.42)
    return shapes


def _svg_colour(c):
    """SVG fill attributes of a "#rrggbb" or "#rrggbbaa" colour."""
    if len(c) == 9:
        return 'fill="%s" fill-opacity="%s"' % (c[:7], _num(round(int(c[7:], 16) / 255.0, 3)))
    return 'fill="%s"' % c


def desktop_icon_svg(px=256):
    """The icon as SVG text, `px` pixels a side; byte-identical every run."""
    def x(v):
        return _num(round((v + 0.5) * px, 2))

    def y(v):
        return _num(round((0.5 - v) * px, 2))
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (px, px, px, px)]
    for sh in desktop_icon_shapes():
        fill = _svg_colour(sh["color"])
        if "circle" in sh:
            cx, cy, r = sh["circle"]
            lines.append('  <circle cx="%s" cy="%s" r="%s" %s/>' % (x(cx), y(cy), _num(round(r * px, 2)), fill))
        elif "rect" in sh:
            rx, ry, w, h = sh["rect"]
            lines.append('  <rect x="%s" y="%s" width="%s" height="%s" %s/>' % (
                x(rx), y(ry + h), _num(round(w * px, 2)), _num(round(h * px, 2)), fill))
        else:
            pts = " ".join("%s,%s" % (x(a), y(b)) for a, b in sh["polygon"])
            lines.append('  <polygon points="%s" %s/>' % (pts, fill))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


# The web page's icons (what a phone puts on its home screen), PNG at the
# sizes phones ask for: the same shapes, drawn with matplotlib's Agg
# renderer. "maskable" ones fill the whole square (a phone crops them to its
# own shape) with the picture inside the middle 80 %.
WEB_ICONS = (("icon-192.png", 192, False), ("icon-512.png", 512, False),
             ("icon-maskable-512.png", 512, True), ("apple-touch-icon.png", 180, True))


def _rgba(c):
    alpha = int(c[7:], 16) / 255.0 if len(c) == 9 else 1.0
    return tuple(int(c[i:i + 2], 16) / 255.0 for i in (1, 3, 5)) + (alpha,)


def web_icon_png(path, px, maskable):
    """Writes the icon as a PNG `px` pixels a side (byte-identical every run)."""
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import patches, pyplot
    shapes = desktop_icon_shapes()
    if maskable:
        shapes = [box(0.0, 0.0, 1.0, 1.0, ICON_BACKGROUND)] + placed(shapes, k=0.8)
    fig = pyplot.figure(figsize=(px / 100.0, px / 100.0), dpi=100)
    ax = fig.add_axes((0, 0, 1, 1))
    ax.set_xlim(-0.5, 0.5)
    ax.set_ylim(-0.5, 0.5)
    ax.set_axis_off()
    for sh in shapes:
        colour = _rgba(sh["color"])
        if "circle" in sh:
            cx, cy, r = sh["circle"]
            patch = patches.Circle((cx, cy), r)
        elif "rect" in sh:
            patch = patches.Rectangle(tuple(sh["rect"][:2]), sh["rect"][2], sh["rect"][3])
        else:
            patch = patches.Polygon(sh["polygon"], closed=True)
        patch.set_facecolor(colour)
        patch.set_edgecolor("none")
        patch.set_antialiased(True)
        ax.add_patch(patch)
    fig.savefig(path + ".tmp", format="png", dpi=100, transparent=True, metadata={"Software": None})
    pyplot.close(fig)
    os.replace(path + ".tmp", path)


def check(name, spr):
    for i, shape in enumerate(spr["shapes"]):
        if "polygon" in shape:
            check_convex(shape["polygon"], "%s shape %d" % (name, i))


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Draw Tapway's vector sprites as JSON files.")
    parser.add_argument("--out", default=os.path.join(repo, "assets"),
                        help="assets folder to write Sprites/ into (default: assets in the repo)")
    parser.add_argument("--dist", default=os.path.join(repo, "dist"),
                        help="folder to write the desktop icon tapway.svg into (default: dist in the repo)")
    args = parser.parse_args(argv)

    sprites = all_sprites()
    for name in sorted(sprites):
        check(name, sprites[name])
        write_json(os.path.join(args.out, "Sprites", name + ".json"), sprites[name])
    shapes = sum(len(s["shapes"]) for s in sprites.values())
    print("gen_art: %d sprites, %d shapes in %s" % (len(sprites), shapes, os.path.join(args.out, "Sprites")))
    os.makedirs(args.dist, exist_ok=True)
    icon_path = os.path.join(args.dist, "tapway.svg")
    with open(icon_path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        f.write(desktop_icon_svg())
    os.replace(icon_path + ".tmp", icon_path)
    print("gen_art: desktop icon %s" % icon_path)
    web = os.path.join(args.dist, "web")
    os.makedirs(web, exist_ok=True)
    for name, px, maskable in WEB_ICONS:
        web_icon_png(os.path.join(web, name), px, maskable)
    print("gen_art: web page icons in %s" % web)


if __name__ == "__main__":
    main(sys.argv[1:])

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

Output is byte-identical on every run: coordinates are rounded to 4
decimals, keys are sorted, and the only random layout (the snail
background's scatter) uses its own fixed seed.

Usage:
    tools/gen_art.py               # writes <repo>/assets/Sprites/*.json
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


def green_arrow():
    return sprite(tile_base(GREEN_FACE, "#bfe8cd") + arrow_glyph(GREEN))


def jump_pad():
    shapes = tile_base(JUMP_FACE, "#f2d9a4")
    shapes += [box(0.0, -0.3, 0.56, 0.08, JUMP_MARK)]  # the spring's plate
    shapes += chevron(-0.06, JUMP_MARK) + chevron(0.18, JUMP_MARK)
    return sprite(shapes)


def diamond():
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
    return sprite(shapes)


def saw():
    # The wall past a corner: a red saw blade on a dark plate.
    shapes = [rect(-0.5, -0.5, 1.0, 1.0, INK)]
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


def spikes():
    # A pit of spikes seen from above: a dark hole with 3 x 3 pyramids, each
    # lit from the top left.
    shapes = [rect(-0.5, -0.5, 1.0, 1.0, "#1d1e2f"), rect(-0.46, -0.46, 0.92, 0.92, INK)]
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
    shapes += ring(0.0, 0.0, 0.34, 0.26, "#f4b400", 28)
    # A play mark pointing the way the runner sets off.
    shapes.append(poly([(-0.11, -0.12), (0.11, -0.12), (0.0, 0.14)], "#f4b400"))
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
    }
    for name, color in MARKERS.items():
        s["Marker" + name] = marker(color, name.endswith("Blur"))
    for i in range(7):
        s["daGiac%d" % i] = decor(i)
    return s


def check(name, spr):
    for i, shape in enumerate(spr["shapes"]):
        if "polygon" in shape:
            check_convex(shape["polygon"], "%s shape %d" % (name, i))


def main(argv):
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Draw Tapway's vector sprites as JSON files.")
    parser.add_argument("--out", default=os.path.join(repo, "assets"),
                        help="assets folder to write Sprites/ into (default: assets in the repo)")
    args = parser.parse_args(argv)

    sprites = all_sprites()
    for name in sorted(sprites):
        check(name, sprites[name])
        write_json(os.path.join(args.out, "Sprites", name + ".json"), sprites[name])
    shapes = sum(len(s["shapes"]) for s in sprites.values())
    print("gen_art: %d sprites, %d shapes in %s" % (len(sprites), shapes, os.path.join(args.out, "Sprites")))


if __name__ == "__main__":
    main(sys.argv[1:])

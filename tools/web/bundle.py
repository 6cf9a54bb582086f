#!/usr/bin/env python3
"""Makes the web page's copy of the assets, small for a phone's network: the
assets folder as it is, but every WAV sound encoded as Ogg Vorbis (the game
reads NAME.ogg where NAME.wav is missing), and the two fonts cut down to the
characters the game can show. Then packs it in two parts the page fetches:
what the title screen reads (the first scene's file, the files it names and
the files they name in turn, the fonts and the project file) first, and
the rest (with the scenarios) after the title is drawn.

    tools/web/bundle.py --assets assets --out DIR --font FILE [--font FILE ...]
                        [--scenarios DIR --site DIR] [--stamp FILE]

Writes DIR/assets/ and DIR/assets/Fonts/<font's name>; a file already made
from a source no newer than it is left alone, and files whose source is gone
are removed. With --site, writes SITE/title.data and SITE/rest.data: each a
4-byte little-endian length, that many bytes of JSON listing the files as
[path in the page's file system, size], then the files' bytes in that order
(tools/web/pre.js unpacks them). Needs oggenc (vorbis-tools) and pyftsubset
(fonttools).
"""
import argparse
import json
import os
import re
import struct
import shutil
import subprocess
import sys

# Ogg Vorbis quality (-1 to 10): 2 is about 96 kbit/s for stereo, far more
# than the game's short effects need to sound the same on a phone.
QUALITY = '2'

# What the fonts keep: the printable ASCII the game's texts are written in,
# Latin-1 and the common punctuation (quotes, dashes, the ellipsis) for
# whatever a level or a scenario may one day say, and the replacement
# character.
GLYPHS = ''.join(chr(c) for c in range(0x20, 0x7F)) + \
    ''.join(chr(c) for c in range(0xA0, 0x100)) + \
    ''.join(chr(c) for c in range(0x2010, 0x2027)) + '\u2039\u203a\u20ac\ufffd'


def newer(src, dst):
    return not os.path.exists(dst) or os.path.getmtime(src) > os.path.getmtime(dst)


def write_via_tmp(dst, make):
    """Runs make(tmp) and moves tmp to dst, so an interrupted run leaves no half file."""
    tmp = dst + '.tmp'
    make(tmp)
    os.replace(tmp, dst)


def bundle_assets(src_root, out_root):
    made = set()
    for folder, _dirs, files in os.walk(src_root):
        rel = os.path.relpath(folder, src_root)
        for name in sorted(files):
            src = os.path.join(folder, name)
            if name.endswith('.wav'):
                name = name[:-4] + '.ogg'
            dst = os.path.normpath(os.path.join(out_root, rel, name))
            made.add(dst)
            if not newer(src, dst):
                continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            if src.endswith('.wav'):
                write_via_tmp(dst, lambda tmp: subprocess.run(
                    ['oggenc', '--quiet', '-q', QUALITY, '-o', tmp, src], check=True))
            else:
                write_via_tmp(dst, lambda tmp: shutil.copyfile(src, tmp))
    return made


def subset_font(src, dst):
    if not newer(src, dst) and not newer(__file__, dst):
        return
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    write_via_tmp(dst, lambda tmp: subprocess.run(
        ['pyftsubset', src, '--text=' + GLYPHS, '--layout-features=*', '--output-file=' + tmp], check=True))


# The scene the page opens on (the program's first scene).
TITLE_SCENE = 'Scenes/Menu.json'
# Endings a resource path is given in the files ("Sprites/UiTitle" is
# Sprites/UiTitle.json; a sound is its .ogg in the page's copy).
RESOURCE_ENDINGS = ('', '.json', '.ogg', '.wav', '.png', '.txt')


def named_files(root, start):
    """The file `start` (relative to root), the files it names by resource
    path, the files those name, and so on."""
    found, todo = set(), [start]
    while todo:
        rel = todo.pop()
        if rel in found:
            continue
        found.add(rel)
        if not rel.endswith('.json'):
            continue
        with open(os.path.join(root, rel), encoding='utf-8') as f:
            text = f.read()
        for name in set(re.findall(r'"([A-Za-z0-9_]+(?:/[A-Za-z0-9_.]+)+)"', text)):
            for ending in RESOURCE_ENDINGS:
                if os.path.isfile(os.path.join(root, name + ending)):
                    todo.append(name + ending)
                    break
    return found


def title_files(root):
    """What the title screen reads: its scene and what that names, the
    project file (layers) and the fonts (every text)."""
    files = named_files(root, TITLE_SCENE)
    files.add('Project.json')
    files.update('Fonts/' + n for n in os.listdir(os.path.join(root, 'Fonts')))
    return files


def all_files(root):
    out = set()
    for folder, _dirs, files in os.walk(root):
        for name in files:
            out.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/'))
    return out


def write_package(path, entries):
    """entries: [(path in the page's file system, file on disk)], in order."""
    header = json.dumps([[name, os.path.getsize(src)] for name, src in entries], separators=(',', ':')).encode()
    tmp = path + '.tmp'
    with open(tmp, 'wb') as out:
        out.write(struct.pack('<I', len(header)))
        out.write(header)
        for _name, src in entries:
            with open(src, 'rb') as f:
                out.write(f.read())
    # Left alone when the same: its time says whether it changed.
    if os.path.exists(path):
        with open(path, 'rb') as a, open(tmp, 'rb') as b:
            if a.read() == b.read():
                os.remove(tmp)
                return
    os.replace(tmp, path)


def write_packages(assets_root, scenarios, site):
    title = title_files(assets_root)
    rest = all_files(assets_root) - title
    entry = lambda rel: ('/assets/' + rel, os.path.join(assets_root, rel))
    write_package(os.path.join(site, 'title.data'), [entry(r) for r in sorted(title)])
    scenario_files = [('/scenarios/' + r, os.path.join(scenarios, r)) for r in sorted(all_files(scenarios))]
    write_package(os.path.join(site, 'rest.data'), [entry(r) for r in sorted(rest)] + scenario_files)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--assets', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--font', action='append', default=[])
    ap.add_argument('--scenarios')
    ap.add_argument('--site')
    ap.add_argument('--stamp')
    o = ap.parse_args(argv)
    out_root = os.path.join(o.out, 'assets')
    made = bundle_assets(o.assets, out_root)
    for font in o.font:
        dst = os.path.normpath(os.path.join(out_root, 'Fonts', os.path.basename(font)))
        subset_font(font, dst)
        made.add(dst)
    # What the assets no longer hold goes from the copy too.
    for folder, _dirs, files in os.walk(out_root):
        for name in files:
            f = os.path.normpath(os.path.join(folder, name))
            if f not in made:
                os.remove(f)
    if o.site:
        os.makedirs(o.site, exist_ok=True)
        write_packages(out_root, o.scenarios, o.site)
    if o.stamp:
        with open(o.stamp, 'w') as f:
            f.write('%d files\n' % len(made))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Makes the web page's copy of the assets, small for a phone's network: the
assets folder as it is, but every WAV sound encoded as Ogg Vorbis (the game
reads NAME.ogg where NAME.wav is missing), and the two fonts cut down to the
characters the game can show.

    tools/web/bundle.py --assets assets --out DIR --font FILE [--font FILE ...] [--stamp FILE]

Writes DIR/assets/ and DIR/assets/Fonts/<font's name>; a file already made
from a source no newer than it is left alone, and files whose source is gone
are removed. Needs oggenc (vorbis-tools) and pyftsubset (fonttools).
"""
import argparse
import os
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


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--assets', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--font', action='append', default=[])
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
    if o.stamp:
        with open(o.stamp, 'w') as f:
            f.write('%d files\n' % len(made))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

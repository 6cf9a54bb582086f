#!/usr/bin/env python3
"""Finishes the web page's static folder after the link (build/web/site):

- the page (index.html) learns this build's files by versioned address
  (index.wasm?v=<hash of its bytes>) and their sizes, for its loading bar;
- the service worker (sw.js, from tools/web/sw.js) keeps exactly those
  files, under a cache named after the whole build;
- the web app manifest and the home-screen icons (drawn by tools/gen_art.py
  into dist/web/) go beside them;
- every file that compresses gets its pre-compressed copies, NAME.gz and,
  where Debian's brotli is installed, NAME.br, for the server to send.

    tools/web/finish_site.py --site DIR --icons DIR --worker FILE

Only relative addresses are written, so the folder works from any static
host under any path. Run again on the same files, it writes the same bytes.
"""
import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

GAME_FILES = ('index.js', 'index.wasm', 'title.data', 'rest.data')
COMPRESSED = ('.html', '.js', '.wasm', '.data', '.webmanifest')
THEME = '#000000'


def digest(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)
    return h.hexdigest()


def write(path, data):
    """Writes `data` unless the file already holds it (its time is kept then,
    so the compressed copies are not made again)."""
    if isinstance(data, str):
        data = data.encode('utf-8')
    if os.path.exists(path):
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    with open(path + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(path + '.tmp', path)


def manifest(icons):
    return json.dumps({
        'name': 'Tapway',
        'short_name': 'Tapway',
        'description': 'A one-tap runner: tap to turn at the arrows and jump the saws.',
        'start_url': './',
        'scope': './',
        'display': 'standalone',
        'display_override': ['fullscreen', 'standalone'],
        'orientation': 'portrait',
        'background_color': THEME,
        'theme_color': THEME,
        'icons': icons,
    }, indent=2) + '\n'


def compress(path):
    """NAME.gz (and NAME.br) beside NAME, made again only when NAME is newer."""
    for suffix, make in (('.gz', gzip_file), ('.br', brotli_file)):
        out = path + suffix
        if os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(path):
            continue
        if not make(path, out + '.tmp'):
            continue
        # A copy no smaller than the file is no use to anyone.
        if os.path.getsize(out + '.tmp') >= os.path.getsize(path):
            os.remove(out + '.tmp')
            if os.path.exists(out):
                os.remove(out)
            continue
        os.replace(out + '.tmp', out)


def gzip_file(src, dst):
    with open(src, 'rb') as f, open(dst, 'wb') as raw:
        # No name and no time in the header: the same bytes every build.
        with gzip.GzipFile(filename='', mode='wb', fileobj=raw, compresslevel=9, mtime=0) as z:
            shutil.copyfileobj(f, z)
    return True


def brotli_file(src, dst):
    tool = shutil.which('brotli')
    if not tool:
        return False
    subprocess.run([tool, '--quality=11', '--force', '--output=' + dst, src], check=True)
    return True


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--site', required=True)
    ap.add_argument('--icons', required=True)
    ap.add_argument('--worker', required=True)
    o = ap.parse_args(argv)
    site = o.site

    # The icons, then the manifest that lists them.
    os.makedirs(os.path.join(site, 'icons'), exist_ok=True)
    icons, icon_files = [], []
    for name in sorted(os.listdir(o.icons)):
        if not name.endswith('.png'):
            continue
        with open(os.path.join(o.icons, name), 'rb') as f:
            write(os.path.join(site, 'icons', name), f.read())
        icon_files.append('icons/' + name)
        size = re.search(r'(\d+)\.png$', name)
        if name.startswith('icon-') and size:
            icons.append({'src': 'icons/' + name, 'sizes': '%sx%s' % (size.group(1), size.group(1)),
                          'type': 'image/png', 'purpose': 'maskable' if 'maskable' in name else 'any'})
    write(os.path.join(site, 'manifest.webmanifest'), manifest(icons))

    # This build's game files by versioned address.
    files = {}
    for name in GAME_FILES:
        path = os.path.join(site, name)
        files[name] = {'url': '%s?v=%s' % (name, digest(path)[:16]), 'size': os.path.getsize(path)}

    # The page: the link's script tag gives way to the loader's call.
    page_path = os.path.join(site, 'index.html')
    with open(page_path, encoding='utf-8') as f:
        page = f.read()
    page = re.sub(r'<script async type="text/javascript" src="index.js"></script>\s*', '', page)
    build = {'files': files}
    page, n = re.subn(r'var tapwayBuild = .*?;\n', lambda m: 'var tapwayBuild = %s;\n' % json.dumps(build), page, count=1)
    if n != 1:
        sys.exit('finish_site: %s has no "var tapwayBuild = ...;" line' % page_path)
    write(page_path, page)

    # The build's version covers every file the worker keeps.
    kept = ['./'] + [files[n]['url'] for n in GAME_FILES] + ['manifest.webmanifest'] + icon_files
    version = hashlib.sha256()
    for path in [page_path] + [os.path.join(site, n) for n in GAME_FILES + ('manifest.webmanifest',)] + \
            [os.path.join(site, f) for f in icon_files]:
        version.update(digest(path).encode())
    with open(o.worker, encoding='utf-8') as f:
        worker = f.read()
    worker = worker.replace("'@VERSION@'", json.dumps(version.hexdigest()[:16]))
    worker = worker.replace("['@FILES@']", json.dumps(kept))
    write(os.path.join(site, 'sw.js'), worker)

    for name in sorted(os.listdir(site)):
        if name.endswith(COMPRESSED) or name == 'sw.js':
            compress(os.path.join(site, name))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

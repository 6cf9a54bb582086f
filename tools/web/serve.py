#!/usr/bin/env python3
"""Serves the web page's static folder (build/web/site) as any static host
would, with what a phone on a slow link needs: each file's pre-compressed
copy beside it (NAME.br, NAME.gz) is sent in its place to a browser that
takes that encoding, and every answer says when it was last changed, so a
browser asks again cheaply.

    tools/web/serve.py [--dir DIR] [--port PORT] [--lan]

--port 0 takes a free port. The address is printed on the first line of
stdout ("serving DIR on http://localhost:PORT/"). Without --lan the server
listens on this machine only (127.0.0.1); with it, on every network
interface, and the next lines give the machine's network addresses
("  open on a phone on this network: http://ADDRESS:PORT/"), one of which a
phone on the same network opens.
"""
import argparse
import email.utils
import http.server
import os
import socket
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.txt': 'text/plain; charset=utf-8',
}
# Encodings in the order they are preferred, with the suffix of their files.
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted(header):
    """The encodings an Accept-Encoding header takes (a q of 0 refuses one)."""
    names = set()
    for part in (header or '').split(','):
        fields = part.strip().split(';')
        name = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            f = f.strip()
            if f.startswith('q='):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            names.add(name)
    return names


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    protocol_version = 'HTTP/1.1'

    def log_message(self, fmt, *args):  # quiet: one line per error only
        pass

    def resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        parts = [p for p in path.split('/') if p not in ('', '.')]
        if '..' in parts:
            return None
        file = os.path.join(self.root, *parts)
        if os.path.isdir(file):
            file = os.path.join(file, 'index.html')
        # The compressed copies are served in place of their file, never by
        # their own name.
        if file.endswith(('.gz', '.br')) or not os.path.isfile(file):
            return None
        return file

    def answer(self, body):
        file = self.resolve()
        if not file:
            self.send_error(404)
            return
        kind = TYPES.get(os.path.splitext(file)[1], 'application/octet-stream')
        send, encoding = file, None
        takes = accepted(self.headers.get('Accept-Encoding'))
        for name, suffix in ENCODINGS:
            if name in takes and os.path.isfile(file + suffix):
                send, encoding = file + suffix, name
                break
        stat = os.stat(send)
        modified = email.utils.formatdate(os.stat(file).st_mtime, usegmt=True)
        if self.headers.get('If-Modified-Since') == modified:
            self.send_response(304)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(stat.st_size))
        self.send_header('Last-Modified', modified)
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('Vary', 'Accept-Encoding')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.end_headers()
        if body:
            with open(send, 'rb') as f:
                while True:
                    chunk = f.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)

    def do_GET(self):
        self.answer(True)

    def do_HEAD(self):
        self.answer(False)


def lan_addresses():
    """This machine's IPv4 addresses on its networks (not loopback): the one
    its traffic leaves by (a UDP socket aimed at a private address picks it;
    nothing is sent), and those its name resolves to."""
    found = set()
    for target in ('10.255.255.255', '192.168.255.255', '172.31.255.255'):
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.connect((target, 9))
            found.add(probe.getsockname()[0])
        except OSError:
            pass
        finally:
            probe.close()
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            found.add(info[4][0])
    except OSError:
        pass
    return sorted(a for a in found if not a.startswith(('127.', '0.')))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--dir', default='build/web/site')
    ap.add_argument('--port', type=int, default=8080)
    ap.add_argument('--lan', action='store_true', help='listen on every network interface, not only this machine')
    o = ap.parse_args()
    Handler.root = os.path.abspath(o.dir)
    host = '0.0.0.0' if o.lan else '127.0.0.1'
    server = http.server.ThreadingHTTPServer((host, o.port), Handler)
    port = server.server_address[1]
    print(f'serving {o.dir} on http://localhost:{port}/' + (' and the local network' if o.lan else ''), flush=True)
    if o.lan:
        addresses = lan_addresses()
        for a in addresses:
            print(f'  open on a phone on this network: http://{a}:{port}/', flush=True)
        if not addresses:
            print('  no network address found: this machine seems to be on no network', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Serves the web build (build/web) over HTTP, gzip-compressed where the browser accepts it.

    tools/web_serve.py --root build/web [--host 0.0.0.0] [--port 8080] [--mount /scenarios=tests/web]

Only files under the root (and under each mount) are served; anything else is a 404.
"""
import argparse
import gzip
import http.server
import os
import posixpath
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".scn": "text/plain; charset=utf-8",
}
COMPRESS = {".html", ".js", ".json", ".wasm", ".data", ".scn"}


class Files:
    def __init__(self, root, mounts):
        self.root = os.path.realpath(root)
        self.mounts = [(prefix.rstrip("/") + "/", os.path.realpath(d)) for prefix, d in mounts]
        self.cache = {}  # path -> (mtime, gzip bytes)
        self.lock = threading.Lock()

    def resolve(self, url_path):
        path = posixpath.normpath(urllib.parse.unquote(url_path))
        if path in ("/", "."):
            path = "/index.html"
        base, rest = self.root, path
        for prefix, d in self.mounts:
            if path.startswith(prefix):
                base, rest = d, path[len(prefix) - 1:]
                break
        full = os.path.realpath(os.path.join(base, rest.lstrip("/")))
        if not full.startswith(base + os.sep) or not os.path.isfile(full):
            return None
        return full

    def gzipped(self, full):
        mtime = os.path.getmtime(full)
        with self.lock:
            hit = self.cache.get(full)
            if hit and hit[0] == mtime:
                return hit[1]
        with open(full, "rb") as f:
            packed = gzip.compress(f.read(), 6)
        with self.lock:
            self.cache[full] = (mtime, packed)
        return packed


def make_handler(files, quiet):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            full = files.resolve(urllib.parse.urlsplit(self.path).path)
            if not full:
                self.send_error(404)
                return
            ext = os.path.splitext(full)[1]
            if ext in COMPRESS and "gzip" in self.headers.get("Accept-Encoding", ""):
                body = files.gzipped(full)
                encoding = "gzip"
            else:
                with open(full, "rb") as f:
                    body = f.read()
                encoding = None
            self.send_response(200)
            self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-cache")
            if encoding:
                self.send_header("Content-Encoding", encoding)
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, fmt, *args):
            if not quiet:
                super().log_message(fmt, *args)

    return Handler


def serve(root, host, port, mounts=(), quiet=False):
    """A threaded server; returns it (its port is server.server_address[1])."""
    class Server(http.server.ThreadingHTTPServer):
        def handle_error(self, request, client_address):
            # A browser that drops a connection (a reload mid-download) is no fault of ours.
            if not isinstance(sys.exc_info()[1], ConnectionError):
                super().handle_error(request, client_address)

    server = Server((host, port), make_handler(Files(root, mounts), quiet))
    server.daemon_threads = True
    return server


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", required=True)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--mount", action="append", default=[], help="URL prefix=folder")
    a = ap.parse_args()
    mounts = [m.split("=", 1) for m in a.mount]
    server = serve(a.root, a.host, a.port, mounts)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Serves a folder of the web build (build/web-dist) over HTTP, as a static host would.

    tools/web_serve.py --root build/web-dist [--host 127.0.0.1] [--port 8080] [--mount /scenarios=tests/web]

Only regular files under the root (and under each mount) are served, never a folder listing or
a name starting with a dot; anything else is a 404. GET and HEAD only. A file's precompressed
copy (FILE.br, FILE.gz) is sent where the browser takes it; other text is compressed here.
Responses carry validators (a strong ETag of the bytes sent, Last-Modified) and answer a
matching If-None-Match or If-Modified-Since with 304. Names that carry a content hash
(page.0123456789ab.js) may be kept a year; the rest are checked again on every use.
"""
import argparse
import email.utils
import gzip
import hashlib
import http.server
import os
import posixpath
import re
import sys
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".svg": "image/svg+xml",
    ".css": "text/css; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
    ".scn": "text/plain; charset=utf-8",
}
COMPRESSIBLE = {".html", ".js", ".json", ".webmanifest", ".wasm", ".data", ".svg", ".css", ".txt", ".scn"}
# name.<12 hex>.ext, as tools/web_dist.py names files
HASHED = re.compile(r"\.[0-9a-f]{12}\.[A-Za-z0-9]+$")
YEAR = "public, max-age=31536000, immutable"


def accepted(header):
    """The content codings an Accept-Encoding header takes (q=0 refuses one)."""
    took = set()
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        coding = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            k, _, v = f.strip().partition("=")
            if k.strip() == "q":
                try:
                    q = float(v)
                except ValueError:
                    q = 0.0
        if coding and q > 0:
            took.add(coding)
    return took


class Files:
    def __init__(self, root, mounts):
        self.root = os.path.realpath(root)
        self.mounts = [(prefix.rstrip("/") + "/", os.path.realpath(d)) for prefix, d in mounts]
        self.cache = {}  # (path, encoding) -> (mtime_ns, size, body, etag)
        self.lock = threading.Lock()

    def resolve(self, url_path):
        path = posixpath.normpath(urllib.parse.unquote(url_path))
        if path in ("/", "."):
            path = "/index.html"
        if any(part.startswith(".") for part in path.split("/") if part):
            return None
        base, rest = self.root, path
        for prefix, d in self.mounts:
            if path.startswith(prefix):
                base, rest = d, path[len(prefix) - 1:]
                break
        full = os.path.realpath(os.path.join(base, rest.lstrip("/")))
        if not full.startswith(base + os.sep) or not os.path.isfile(full):
            return None
        return full

    def body(self, full, took):
        """(bytes, encoding or None, etag, mtime) of the best variant the browser takes."""
        ext = os.path.splitext(full)[1]
        choices = []
        if "br" in took and os.path.isfile(full + ".br"):
            choices.append((full + ".br", "br", False))
        if "gzip" in took:
            if os.path.isfile(full + ".gz"):
                choices.append((full + ".gz", "gzip", False))
            elif ext in COMPRESSIBLE:
                choices.append((full, "gzip", True))
        choices.append((full, None, False))
        path, encoding, squeeze = choices[0]
        st = os.stat(path)
        key = (path, encoding)
        with self.lock:
            hit = self.cache.get(key)
        if hit and hit[0] == st.st_mtime_ns and hit[1] == st.st_size:
            return hit[2], encoding, hit[3], st.st_mtime
        with open(path, "rb") as f:
            data = f.read()
        if squeeze:
            data = gzip.compress(data, 6, mtime=0)
        etag = '"' + hashlib.sha256(data).hexdigest()[:32] + ('-' + encoding if encoding else '') + '"'
        with self.lock:
            self.cache[key] = (st.st_mtime_ns, st.st_size, data, etag)
        return data, encoding, etag, st.st_mtime


def not_modified(headers, etag, mtime):
    inm = headers.get("If-None-Match")
    if inm is not None:
        # Weak comparison, as for GET and HEAD.
        tags = [t.strip() for t in inm.split(",")]
        return "*" in tags or any(t.removeprefix("W/") == etag for t in tags)
    ims = headers.get("If-Modified-Since")
    if ims:
        try:
            since = email.utils.parsedate_to_datetime(ims).timestamp()
        except (TypeError, ValueError, IndexError):
            return False
        return int(mtime) <= since
    return False


def make_handler(files, quiet):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "spindrel-web"
        sys_version = ""

        def do_GET(self):
            self.answer(send_body=True)

        def do_HEAD(self):
            self.answer(send_body=False)

        def refuse(self):
            self.send_response(405)
            self.send_header("Allow", "GET, HEAD")
            self.send_header("Content-Length", "0")
            self.end_headers()

        do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = refuse

        def answer(self, send_body):
            full = files.resolve(urllib.parse.urlsplit(self.path).path)
            if not full:
                self.send_error(404)
                return
            ext = os.path.splitext(full)[1]
            body, encoding, etag, mtime = files.body(full, accepted(self.headers.get("Accept-Encoding")))
            fresh = not_modified(self.headers, etag, mtime)
            self.send_response(304 if fresh else 200)
            self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", email.utils.formatdate(mtime, usegmt=True))
            self.send_header("Cache-Control", YEAR if HASHED.search(full) else "no-cache")
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("X-Content-Type-Options", "nosniff")
            if encoding:
                self.send_header("Content-Encoding", encoding)
            if fresh:
                self.end_headers()
                return
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if send_body:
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
    if not os.path.isdir(a.root):
        raise SystemExit(f"web serve: no folder {a.root}")
    mounts = [m.split("=", 1) for m in a.mount]
    server = serve(a.root, a.host, a.port, mounts)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

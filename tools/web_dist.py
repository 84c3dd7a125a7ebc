#!/usr/bin/env python3
"""Makes the folder a static web host serves from the web build's output (build/web):

    tools/web_dist.py --build build/web --out build/web-dist [--no-compress]

Every file but the page's address (index.html) and its service worker (sw.js) carries the
hash of its content in its name, so a host may keep it for a year and a new build never mixes
with an old one; index.html names this build's files and sw.js lists them for offline play.
Beside each text or binary file lie its gzip and brotli copies (.gz, .br) for hosts that serve
precompressed files. The folder is made beside the old one and swapped in whole.
"""
import argparse
import concurrent.futures
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

COMPRESSED = {".html", ".js", ".json", ".webmanifest", ".wasm", ".data"}
ICON_SIZES = (192, 512)


def digest(data):
    return hashlib.sha256(data).hexdigest()


def hashed_name(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{digest(data)[:12]}{ext}"


def compress(path):
    with open(path, "rb") as f:
        data = f.read()
    with open(path + ".gz", "wb") as f:
        # No name or time in the header: the same input gives the same bytes.
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as z:
            z.write(data)
    subprocess.run(["brotli", "--quality=11", "--force", "--output=" + path + ".br", path], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="the web build's folder (spindrel.js, .wasm, .data, the page)")
    ap.add_argument("--out", required=True)
    ap.add_argument("--no-compress", action="store_true", help="no .gz and .br copies (quicker, for tests)")
    a = ap.parse_args()

    def read(name):
        path = os.path.join(a.build, name)
        if not os.path.isfile(path):
            raise SystemExit(f"web dist: {path} is missing (tools/web.sh build)")
        with open(path, "rb") as f:
            return f.read()

    files = {}  # name in the folder -> bytes

    def put(name, data):
        out = hashed_name(name, data)
        files[out] = data
        return out

    game = {kind: put("spindrel." + kind, read("spindrel." + kind)) for kind in ("js", "wasm", "data")}
    page = put("page.js", read("page.js"))
    icon = os.path.join(a.build, "icon.png")
    icons = []
    for size in ICON_SIZES:
        png = subprocess.run(["convert", icon, "-resize", f"{size}x{size}", "-strip", "png:-"],
                             capture_output=True, check=True).stdout
        icons.append({"src": put(f"icon-{size}.png", png), "sizes": f"{size}x{size}", "type": "image/png",
                      "purpose": "any"})
    manifest = json.loads(read("manifest.json"))
    manifest["icons"] = icons
    manifest_name = put("manifest.webmanifest", (json.dumps(manifest, indent=2) + "\n").encode())

    # The build is named by what it holds; the page and the worker carry that name.
    version = digest("\n".join(sorted(files)).encode())[:12]
    build = {
        "version": version,
        "js": game["js"],
        "wasm": game["wasm"],
        "data": game["data"],
        "sizes": {"wasm": len(files[game["wasm"]]), "data": len(files[game["data"]])},
    }
    html = read("index.html").decode()
    for placeholder, value in (("@BUILD@", json.dumps(build)), ("@PAGE@", page), ("@MANIFEST@", manifest_name),
                               ("@ICON@", icons[0]["src"]), ("@TOUCH_ICON@", icons[-1]["src"])):
        if placeholder not in html:
            raise SystemExit(f"web dist: index.html has no {placeholder}")
        html = html.replace(placeholder, value)
    files["index.html"] = html.encode()
    worker = read("sw.js").decode()
    cached = sorted(files)  # the worker keeps everything but itself
    for placeholder, value in (("@VERSION@", json.dumps(version)), ("@FILES@", json.dumps(cached))):
        if placeholder not in worker:
            raise SystemExit(f"web dist: sw.js has no {placeholder}")
        worker = worker.replace(placeholder, value)
    files["sw.js"] = worker.encode()

    out = os.path.abspath(a.out)
    fresh = out + ".new"
    shutil.rmtree(fresh, ignore_errors=True)
    os.makedirs(fresh)
    for name, data in files.items():
        with open(os.path.join(fresh, name), "wb") as f:
            f.write(data)
    if not a.no_compress:
        names = [os.path.join(fresh, n) for n in files if os.path.splitext(n)[1] in COMPRESSED]
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
            list(pool.map(compress, names))
    old = out + ".old"
    shutil.rmtree(old, ignore_errors=True)
    if os.path.exists(out):
        os.rename(out, old)
    os.rename(fresh, out)
    shutil.rmtree(old, ignore_errors=True)

    total = {"raw": 0, "gz": 0, "br": 0}
    for name in files:
        path = os.path.join(out, name)
        total["raw"] += os.path.getsize(path)
        for enc in ("gz", "br"):
            total[enc] += os.path.getsize(path + "." + enc) if os.path.exists(path + "." + enc) else os.path.getsize(path)
    print(f"web dist: {out} holds build {version}: {len(files)} files, {total['raw'] / 1e6:.2f} MB, "
          + ("" if a.no_compress else f"{total['gz'] / 1e6:.2f} MB gzip, {total['br'] / 1e6:.2f} MB brotli"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The web build's figures in headless Chromium (SwiftShader), by hand: download size, page load
to the first drawn frame, the main menu's frame times. Needs build/web-dist (tools/web.sh build).

    bench/web_bench.py [LOADS]     (default 5 loads, each on a fresh browser profile)

Prints medians over the loads. SwiftShader draws WebGL on the CPU, so frame times say more about
this machine than about a phone.
"""
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import web_serve  # noqa: E402
import web_test  # noqa: E402


def main():
    loads = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    web = os.path.join(ROOT, "build", "web-dist")
    total = {"gz": 0, "br": 0}
    for name in sorted(os.listdir(web)):
        path = os.path.join(web, name)
        if name.endswith((".gz", ".br")) or name == "sw.js":
            continue
        sizes = {enc: os.path.getsize(path + "." + enc) if os.path.exists(path + "." + enc) else os.path.getsize(path)
                 for enc in total}
        for enc in total:
            total[enc] += sizes[enc]
        print(f"{name}: {os.path.getsize(path) / 1e6:.2f} MB, {sizes['gz'] / 1e6:.2f} MB gzip, {sizes['br'] / 1e6:.2f} MB brotli")
    print(f"download: {total['gz'] / 1e6:.2f} MB gzip, {total['br'] / 1e6:.2f} MB brotli (goal: under 4 MB)")
    server = web_serve.serve(web, "127.0.0.1", 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    first, work, gap = [], [], []
    for _ in range(loads):
        profile = tempfile.mkdtemp(prefix="spindrel-web-bench-")
        browser = web_test.Browser(profile)
        try:
            browser.goto(url)
            browser.wait("window.spindrelPage && spindrelPage.firstFrameMs !== null", 120, "the first frame")
            first.append(browser.eval("spindrelPage.firstFrameMs"))
            time.sleep(8)  # the logo, then the menu
            w = browser.eval("spindrelPage.frameWorkMs.slice(-120)")
            at = browser.eval("spindrelPage.frameAt.slice(-121)")
            work.append(statistics.median(w))
            gap.append(statistics.median([b - a for a, b in zip(at, at[1:])]))
        finally:
            browser.close()
            shutil.rmtree(profile, ignore_errors=True)
    server.shutdown()
    print(f"page load to first drawn frame: median {statistics.median(first):.0f} ms over {loads} loads "
          "on fresh profiles (goal: under 1500 ms)")
    print(f"main menu: frame work median {statistics.median(work):.1f} ms (goal: under 12 ms), "
          f"frame interval median {statistics.median(gap):.1f} ms")


if __name__ == "__main__":
    main()

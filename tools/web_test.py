#!/usr/bin/env python3
"""The web build in headless Chromium (SwiftShader's WebGL 2), against a server on 127.0.0.1.

1. A first launch runs tests/web/menu_and_run.scn from the page's address: the logo, the main
   menu, a saved value, a tap that starts a run. The main menu's picture (the game's own
   screenshot, read from the page's file system) is compared with the desktop's reference.
   Then tests/web/real_tap.scn waits on the main menu while the test touches the play control
   through Chromium's own touch input; the run must start and the page's audio be unlocked.
   tests/web/keys_and_hiding.scn: Chromium's Escape key opens the exit confirmation, and a page
   hidden for a second during a run brings the tap-to-resume hold.
2. tests/web/save_then_stay.scn writes a saved value and runs on; once the page has copied its
   data folder to IndexedDB the page is reloaded under it, with no quit.
3. tests/web/after_reload.scn finds both values after the reload. tests/web/display_rate.scn
   runs on a virtual display of 60 and of 120 animation frames a second (the page's clock moves
   exactly one refresh a frame): the rules counted in frames end at the same times.
4. The plain page (no scenario) shows the main menu: the time to its first drawn frame and the
   menu's frame times are printed (figures, not checks).
5. Landscape and phone viewports: the canvas fills the page, within a 720x1280 picture's pixels,
   and the game lays itself out for it (tests/web/screen_size.scn).
6. The browser would install the page as an app; with the host shut down the page loads from
   its service worker and plays (tests/web/offline_play.scn, answered inside the page).

Exit status 0 when every step held. Needs build/web-dist (tools/web.sh build) and Debian's chromium.
"""
import argparse
import base64
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_serve  # noqa: E402

# The main menu's play control is the largest area of its yellow in the desktop's picture.
PLAY_YELLOW = "#FFB300"


def play_control(reference):
    """The centre of the play control in the reference picture (pixels from its top-left)."""
    out = subprocess.run(["convert", reference, "-fuzz", "6%", "-fill", "black", "+opaque", PLAY_YELLOW, "-fill",
                          "white", "-opaque", PLAY_YELLOW, "-define", "connected-components:verbose=true",
                          "-connected-components", "8", "null:"], capture_output=True, text=True, check=True).stdout
    best = None
    for line in out.splitlines()[1:]:
        parts = line.split()
        if len(parts) >= 5 and "255,255,255" in parts[4]:
            area = int(parts[3])
            x, y = (float(v) for v in parts[2].split(","))
            if not best or area > best[0]:
                best = (area, x, y)
    if not best:
        raise RuntimeError(f"no play control ({PLAY_YELLOW}) in {reference}")
    return best[1], best[2]
SCREEN_OPTIONS = ("&seed=1&outside=auth.userName=Player&outside=auth.userId=0123456789abcdef0123456789ab"
                  "&outside=games.date=2026-12-23")


class Browser:
    """Chromium driven over its DevTools pipe (file descriptors 3 and 4)."""

    def __init__(self, profile, window=(720, 1280)):
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()

        def fds():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        if not exe:
            raise SystemExit("web test: no chromium (tools/web.sh install)")
        # No GPU: WebGL 2 comes from SwiftShader. Nothing of its own goes to the network (this
        # machine's is closed, and a test must not depend on one). Chromium refuses to start as
        # root with its sandbox; only then does it go without.
        args = [exe, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--remote-debugging-pipe", "--user-data-dir=" + profile, "--window-size=%d,%d" % window,
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")
        self.proc = subprocess.Popen(
            args + ["about:blank"],
            preexec_fn=fds, pass_fds=(3, 4), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(profile + "-chromium.log"), "w"))
        os.close(to_child_r)
        os.close(from_child_w)
        self.next_id = 0
        self.replies = {}
        self.console = []
        self.cv = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Runtime.enable", session=True)
        self.call("Page.enable", session=True)
        self.call("Log.enable", session=True)
        self.viewport(*window)

    def viewport(self, width, height, scale=1, mobile=False):
        """The page's viewport in CSS pixels, as a phone of that screen would give it."""
        self.call("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                          "deviceScaleFactor": scale, "mobile": mobile}, session=True)

    def _read(self):
        buf = b""
        while True:
            chunk = os.read(self.from_child, 1 << 16)
            if not chunk:
                return
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                with self.cv:
                    if "id" in msg:
                        self.replies[msg["id"]] = msg
                    elif msg.get("method") == "Log.entryAdded":
                        self.console.append("[browser] " + msg["params"]["entry"].get("text", ""))
                    elif msg.get("method") == "Runtime.consoleAPICalled":
                        text = " ".join(str(a.get("value", a.get("description", ""))) for a in msg["params"]["args"])
                        self.console.append(text)
                    self.cv.notify_all()

    def call(self, method, params=None, session=False, timeout=60):
        with self.cv:
            self.next_id += 1
            mid = self.next_id
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = self.session
        os.write(self.to_child, json.dumps(msg).encode() + b"\0")
        with self.cv:
            if not self.cv.wait_for(lambda: mid in self.replies, timeout):
                raise RuntimeError(f"no answer to {method} within {timeout} s")
            reply = self.replies.pop(mid)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply["result"]

    def eval(self, expr):
        r = self.call("Runtime.evaluate", {"expression": expr, "returnByValue": True}, session=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expr}: {r['exceptionDetails'].get('text')}")
        return r["result"].get("value")

    def wait(self, expr, timeout, what):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                if self.eval(expr):
                    return
            except RuntimeError:
                pass  # the page is between documents
            time.sleep(0.1)
        raise TimeoutError(f"{what}: not within {timeout} s")

    def goto(self, url):
        with self.cv:
            self.console.clear()
        self.call("Page.navigate", {"url": url}, session=True)

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


# The page hidden or shown as a browser does on an app or tab switch (document.hidden and the
# visibilitychange event, which SDL turns into the window's hidden and shown events).
HIDE_PAGE = """(() => { const hidden = %s;
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => hidden ? 'hidden' : 'visible' });
  document.dispatchEvent(new Event('visibilitychange')); })()"""


# A display of HZ refreshes a second on a clock of the page's own: each animation frame moves
# performance.now() on by exactly 1/HZ s, however long SwiftShader takes to draw, so the game sees
# a steady display of that rate. Console lines are kept with the time they were printed at.
VIRTUAL_DISPLAY = """(() => {
  const step = 1000 / %d;
  let now = performance.now();
  let waiting = [];
  let due = false;
  performance.now = () => now;
  window.virtualDisplay = { refreshes: 0, lines: [] };
  const log = console.log.bind(console);
  console.log = (...args) => { window.virtualDisplay.lines.push([now, args.join(' ')]); log(...args); };
  const refresh = () => {
    due = false;
    now += step;
    window.virtualDisplay.refreshes++;
    const run = waiting;
    waiting = [];
    for (const f of run) f(now);
  };
  window.requestAnimationFrame = (f) => {
    waiting.push(f);
    if (!due) { due = true; setTimeout(refresh, 0); }
    return waiting.length;
  };
})()"""


# The test's own scenario file answered in the page itself, for a load with no host to ask.
SCENARIO_WITHOUT_HOST = """(() => {
  const path = %r, text = %s;
  const fetch = window.fetch.bind(window);
  window.fetch = (what, options) => new URL(String(what), location.href).pathname === path
      ? Promise.resolve(new Response(text)) : fetch(what, options);
})()"""


def wait_line(browser, text, timeout):
    """Waits until the page's console has printed a line holding text."""
    end = time.monotonic() + timeout
    while not any(text in line for line in browser.console):
        if time.monotonic() > end:
            raise TimeoutError(f"the page never printed '{text}'")
        time.sleep(0.1)


def compare(shot, ref, fuzz, share):
    """Pixels differing by more than fuzz % of full scale, and whether at most share of them do."""
    out = subprocess.run(["compare", "-metric", "AE", "-fuzz", f"{fuzz}%", shot, ref, "null:"],
                         capture_output=True, text=True)
    differing = float(out.stderr.split()[0]) if out.stderr.strip() else float("inf")
    total = float(subprocess.run(["identify", "-format", "%[fx:w*h]", ref], capture_output=True,
                                 text=True, check=True).stdout)
    return differing, total, differing <= total * share


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--keep", help="folder to keep the pictures the test took")
    a = ap.parse_args()
    web = os.path.join(a.root, "build", "web-dist")
    if not os.path.isfile(os.path.join(web, "index.html")):
        raise SystemExit("web test: nothing built in build/web-dist (tools/web.sh build)")
    server = web_serve.serve(web, "127.0.0.1", 0, [("/scenarios", os.path.join(a.root, "tests", "web"))], quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    work = tempfile.mkdtemp(prefix="spindrel-web-")
    failures = []
    passed = 0
    browser = Browser(os.path.join(work, "profile"))
    try:
        def scenario_run(name, extra="", timeout=180):
            browser.goto(f"{base}?scenario=/scenarios/{name}{extra}")
            browser.wait("window.spindrelPage && spindrelPage.done", timeout, name)
            return browser.eval("spindrelPage.exitStatus")

        # 1. First launch: menu, picture, saved value, a tap that starts a run.
        status = scenario_run("menu_and_run.scn", SCREEN_OPTIONS)
        first_ms = browser.eval("spindrelPage.firstFrameMs")
        if status != 0:
            failures.append(f"menu_and_run.scn ended with status {status}: " + " | ".join(browser.console[-15:]))
        else:
            passed += 1
        shot = os.path.join(work, "main_menu_first_launch.png")
        try:
            with open(shot, "wb") as f:
                f.write(base64.b64decode(browser.eval("spindrelPage.readFile('main_menu_first_launch.png')")))
            ref = os.path.join(a.root, "tests", "screens", "reference", "main_menu_first_launch.png")
            # The desktop's tolerance: SwiftShader and Mesa may differ in a few edge pixels.
            differing, total, ok = compare(shot, ref, 8, 0.005)
            print(f"main menu: {differing:.0f} of {total:.0f} pixels differ from the desktop's reference")
            if ok:
                passed += 1
            else:
                failures.append(f"the main menu differs from the desktop's in {differing:.0f} pixels")
            # The run's picture is kept for a person to look at (--keep), not compared.
            with open(os.path.join(work, "run_started.png"), "wb") as f:
                f.write(base64.b64decode(browser.eval("spindrelPage.readFile('run_started.png')")))
        except RuntimeError as e:
            failures.append(f"no picture: {e}")

        # 1b. A real touch on the page's canvas starts a run (the play control's centre in the
        #     720x1280 picture, mapped onto the letterboxed canvas).
        browser.goto(f"{base}?scenario=/scenarios/real_tap.scn")
        browser.wait("window.spindrelPage && spindrelPage.frameAt.length > 0", 120, "real_tap.scn")
        wait_line(browser, "GameMnger.GS = Main", 60)
        box = browser.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                           " return [r.left, r.top, r.width, r.height]; })()")
        cx, cy = play_control(os.path.join(a.root, "tests", "screens", "reference", "main_menu_first_launch.png"))
        x = box[0] + box[2] * cx / 720
        y = box[1] + box[3] * cy / 1280
        audio_before = browser.eval("spindrelPage.audioStates.join(' ')")
        point = [{"x": x, "y": y, "id": 1}]
        browser.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point}, session=True)
        time.sleep(0.1)
        browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []}, session=True)
        # Browsers start a page's audio only after a gesture: the first touch unlocks it. The
        # page keeps every state the context went through (the run ends soon after, and closes it).
        try:
            browser.wait("spindrelPage.audioStates.includes('running')", 10, "audio after the first touch")
            if "running" in audio_before:
                failures.append(f"audio ran before any touch ({audio_before}): the check shows nothing")
            else:
                print(f"audio: {audio_before or 'no context'} before the first touch, running after it")
                passed += 1
        except TimeoutError as e:
            failures.append(f"{e} (it was {audio_before} before, then "
                            f"{browser.eval('spindrelPage.audioStates.slice(1)')})")
        # Then the run may end: a hidden page pauses it.
        browser.eval(HIDE_PAGE % "true")
        time.sleep(1)
        browser.eval(HIDE_PAGE % "false")
        browser.wait("spindrelPage.done", 60, "real_tap.scn after the touch")
        status = browser.eval("spindrelPage.exitStatus")
        if status != 0:
            failures.append(f"a touch on the play control started no run (status {status}): "
                            + " | ".join(browser.console[-10:]))
        else:
            passed += 1

        # 1c. Escape is the back key; a hidden page pauses the run (tap to resume after).
        browser.goto(f"{base}?scenario=/scenarios/keys_and_hiding.scn")
        browser.wait("window.spindrelPage && spindrelPage.frameAt.length > 0", 120, "keys_and_hiding.scn")
        wait_line(browser, "GameMnger.GS = Main", 60)
        for kind in ("keyDown", "keyUp"):
            browser.call("Input.dispatchKeyEvent", {"type": kind, "key": "Escape", "code": "Escape",
                                                    "windowsVirtualKeyCode": 27, "nativeVirtualKeyCode": 27},
                         session=True)
        wait_line(browser, "ResumeGuard.holding = false", 60)
        browser.eval(HIDE_PAGE % "true")
        time.sleep(1)
        browser.eval(HIDE_PAGE % "false")
        browser.wait("spindrelPage.done", 60, "keys_and_hiding.scn after the page came back")
        status = browser.eval("spindrelPage.exitStatus")
        if status != 0:
            failures.append(f"Escape or hiding the page did not reach the game (status {status}): "
                            + " | ".join(browser.console[-10:]))
        else:
            passed += 1

        # 2. A value written while the game runs, then a reload under it.
        browser.goto(f"{base}?scenario=/scenarios/save_then_stay.scn")
        browser.wait("window.spindrelPage && spindrelPage.frameAt.length > 0", 120, "save_then_stay.scn")
        wait_line(browser, "pref.bestScore = 777", 60)
        syncs = browser.eval("spindrelPage.syncs")
        browser.wait(f"spindrelPage.syncs > {syncs}", 30, "a sync after the write")
        browser.call("Page.reload", {"ignoreCache": True}, session=True)
        time.sleep(0.5)

        # 3. After the reload.
        status = scenario_run("after_reload.scn")
        if status != 0:
            failures.append(f"after_reload.scn ended with status {status}: " + " | ".join(browser.console[-15:]))
        else:
            passed += 1

        # 3b. The display's rate is not the game's: at 120 animation frames a second the rules
        #     counted in frames (continue countdown, experience count-up, reward coins) take as
        #     long as at 60, and half the refreshes run a game frame.
        marks = {}
        origin = base.rsplit("/", 1)[0]
        for hz in (60, 120):
            # Each from a first launch: no saved values.
            browser.goto("about:blank")
            browser.call("Storage.clearDataForOrigin", {"origin": origin, "storageTypes": "indexeddb"}, session=True)
            script = browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": VIRTUAL_DISPLAY % hz},
                                  session=True)["identifier"]
            try:
                status = scenario_run("display_rate.scn", "&clock=real&seed=1")
                lines = browser.eval("virtualDisplay.lines")
                refreshes = browser.eval("virtualDisplay.refreshes")
                frames = browser.eval("spindrelPage.frames")
            finally:
                browser.call("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script}, session=True)
            if status != 0:
                failures.append(f"display_rate.scn at {hz} Hz ended with status {status}: "
                                + " | ".join(browser.console[-10:]))
            marks[hz] = [(t, text) for t, text in lines if text.startswith("GameMnger.")]
            print(f"{hz} Hz: {frames} game frames in {refreshes} refreshes; marks "
                  + ", ".join(f"{text} at {(t - marks[hz][0][0]) / 1000:.2f} s" for t, text in marks[hz]))
            if hz == 120 and not 0.45 <= frames / max(refreshes, 1) <= 0.55:
                failures.append(f"at 120 Hz {frames} of {refreshes} refreshes ran a game frame, not half")
        texts = {hz: [text for _, text in m] for hz, m in marks.items()}
        if len(marks[60]) != 5 or texts[60] != texts[120]:
            failures.append(f"display_rate.scn marked {texts[60]} at 60 Hz, {texts[120]} at 120 Hz")
        else:
            countdown = (marks[120][1][0] - marks[120][0][0]) / 1000
            apart = [abs((a[0] - marks[60][0][0]) - (b[0] - marks[120][0][0])) for a, b in zip(marks[60], marks[120])]
            # Within two frames of each other; the countdown's 249 frames about 4.15 s.
            if max(apart) > 34 or not 4.1 <= countdown <= 4.2:
                failures.append(f"at 120 Hz the marks came up to {max(apart):.0f} ms away from 60 Hz's "
                                f"(countdown {countdown:.2f} s)")
            else:
                passed += 1

        # 4. Figures: the plain page up to its main menu.
        browser.goto(base)
        browser.wait("window.spindrelPage && spindrelPage.firstFrameMs !== null", 120, "the first frame")
        first_plain = browser.eval("spindrelPage.firstFrameMs")
        time.sleep(8)  # the logo, then the menu
        work_ms = browser.eval("spindrelPage.frameWorkMs.slice(-120)")
        at = browser.eval("spindrelPage.frameAt.slice(-121)")
        gaps = [b - a for a, b in zip(at, at[1:])]
        print(f"first drawn frame: {first_plain:.0f} ms after the page began loading "
              f"({first_ms:.0f} ms on the first launch, with the scenario)")
        if work_ms and gaps:
            print(f"main menu: frame work median {statistics.median(work_ms):.2f} ms, "
                  f"frame interval median {statistics.median(gaps):.2f} ms over {len(gaps)} frames")

        # 5. The page fills any viewport, portrait or landscape, as the game lays itself out for
        #    the canvas it is given; the canvas holds at most a 720x1280 picture's pixels.
        for width, height, scale in ((1280, 720, 1), (915, 412, 2.625)):
            browser.viewport(width, height, scale, mobile=scale != 1)
            status = scenario_run("screen_size.scn")
            size = browser.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                                " return spindrelPage.canvasSize.concat([r.width, r.height]); })()")
            said = [int(l.split(" = ")[1]) for key in ("screen.width", "screen.height", "render.width", "render.height")
                    for l in browser.console if l.startswith(key + " = ")]
            fills = abs(size[2] - width) < 1 and abs(size[3] - height) < 1
            budget = size[0] * size[1] <= 720 * 1280 * 1.01 and abs(size[0] / size[1] - width / height) < 0.01
            if status == 0 and fills and budget and said == [size[0], size[1], size[0], size[1]]:
                passed += 1
                name = f"menu_{width}x{height}.png"
                with open(os.path.join(work, name), "wb") as f:
                    f.write(base64.b64decode(browser.eval("spindrelPage.readFile('menu.png')")))
                print(f"a {width}x{height} viewport (scale {scale}): a {size[0]}x{size[1]} canvas over the whole page")
            else:
                failures.append(f"a {width}x{height} viewport (scale {scale}): canvas {size}, the game said {said}, "
                                f"status {status}")
        browser.viewport(720, 1280)

        # 6. Offline: the first visits left the build with the page's service worker; with the
        #    host gone, the page loads and plays. The browser may install it as an app.
        browser.goto(base)
        kept = ("(async () => !!(window.spindrelPage && navigator.serviceWorker.controller"
                " && await caches.has('spindrel-' + spindrelPage.build)))()")
        end = time.monotonic() + 60
        while not browser.call("Runtime.evaluate", {"expression": kept, "awaitPromise": True, "returnByValue": True},
                               session=True)["result"].get("value"):
            if time.monotonic() > end:
                raise TimeoutError("the service worker keeping the build: not within 60 s")
            time.sleep(0.2)
        errors = browser.call("Page.getInstallabilityErrors", session=True)["installabilityErrors"]
        if errors:
            failures.append(f"the browser would not install the page: {errors}")
        else:
            passed += 1
        server.shutdown()
        server.server_close()
        server = None
        with open(os.path.join(a.root, "tests", "web", "offline_play.scn")) as f:
            script = browser.call("Page.addScriptToEvaluateOnNewDocument",
                                  {"source": SCENARIO_WITHOUT_HOST % ("/scenarios/offline_play.scn", json.dumps(f.read()))},
                                  session=True)["identifier"]
        try:
            status = scenario_run("offline_play.scn", timeout=60)
        finally:
            browser.call("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script}, session=True)
        if status != 0:
            failures.append(f"with the network cut the page did not play (status {status}): "
                            + " | ".join(browser.console[-10:]))
        else:
            passed += 1

    except (TimeoutError, RuntimeError, subprocess.CalledProcessError) as e:
        failures.append(str(e) + " | " + " | ".join(browser.console[-15:]))
    finally:
        browser.close()
        if server:
            server.shutdown()
        if a.keep:
            os.makedirs(a.keep, exist_ok=True)
            for f in os.listdir(work):
                if f.endswith(".png"):
                    shutil.copy(os.path.join(work, f), a.keep)
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

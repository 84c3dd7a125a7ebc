#!/usr/bin/env python3
"""The mutation probe: puts realistic faults into the game's sources one at a time, builds what
they touch, runs the tests that cover them and prints which faults got through.

  tools/mutate.sh FOLDER...            the faults of tools/mutations/FOLDER.txt (e.g. progression)
  tools/mutate.sh --list FOLDER        the faults, not applied
  tools/mutate.sh --check FOLDER...    the faults whose text no longer appears once in its file
  options: --build-dir DIR (default build/release), --only N[,N...] (fault numbers), -j N

A fault list is one fault a line ('#' starts a comment):
  FILE | WHAT THE FAULT IS | TEXT ==> FAULTY TEXT
TEXT must appear exactly once in FILE; '\\n' in either text is a line break. A line
  tests: REGEX
sets the ctest names that cover the faults below it (until the next such line), and
  targets: T1 T2 ...
the build targets they need. A fault is caught when the build fails or a covering test fails.

Every source is restored after its fault, also on Ctrl-C or a kill (a copy of the file waits in
FILE.mutate-orig until it is back; a later run puts any such copy back before it starts). Not part
of the normal test run.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LISTS = os.path.join(ROOT, "tools", "mutations")
KEEP = ".mutate-orig"


class Fault:
    def __init__(self, number, file, what, find, replace, tests, targets, line):
        self.number, self.file, self.what = number, file, what
        self.find, self.replace = find, replace
        self.tests, self.targets, self.line = tests, targets, line


def read_list(folder):
    path = os.path.join(LISTS, folder + ".txt")
    faults, tests, targets = [], "", ["spindrel"]
    with open(path, encoding="utf-8") as fh:
        for n, raw in enumerate(fh, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line.startswith("tests:"):
                tests = line[len("tests:"):].strip()
                continue
            if line.startswith("targets:"):
                targets = line[len("targets:"):].split()
                continue
            parts = line.split(" | ", 2)
            if len(parts) != 3 or " ==> " not in parts[2]:
                sys.exit(f"{path}:{n}: expected FILE | WHAT | TEXT ==> FAULTY TEXT")
            find, replace = parts[2].split(" ==> ", 1)
            unescape = lambda s: s.replace("\\n", "\n")
            if not tests:
                sys.exit(f"{path}:{n}: no 'tests:' line above this fault")
            faults.append(Fault(len(faults) + 1, parts[0].strip(), parts[1].strip(), unescape(find),
                                unescape(replace), tests, list(targets), f"{path}:{n}"))
    return faults


def restore_left_copies():
    for top in ("base", "game", "field", "progression", "services", "presentation", "save", "engine"):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith(KEEP):
                    kept = os.path.join(dirpath, name)
                    os.replace(kept, kept[: -len(KEEP)])
                    print(f"put back {os.path.relpath(kept[: -len(KEEP)], ROOT)} from an interrupted run")


def run(cmd, log):
    """Runs cmd in a process group of its own; on an interrupt the whole group (the compilers a
    build started included) is killed and waited for, so none writes an object from the faulty
    source after it is put back."""
    with open(log, "a") as out:
        out.write("$ " + " ".join(cmd) + "\n")
        out.flush()
        p = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, cwd=ROOT, start_new_session=True)
        try:
            return p.wait()
        except BaseException:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
            raise


def probe(fault, build_dir, jobs, log):
    """'caught (build)', 'caught (TEST)', 'GOT THROUGH' or 'stale'."""
    path = os.path.join(ROOT, fault.file)
    with open(path, encoding="utf-8") as fh:
        text = fh.read()
    if text.count(fault.find) != 1:
        return f"stale: the text appears {text.count(fault.find)} times in {fault.file}"
    kept = path + KEEP
    with open(kept, "w", encoding="utf-8") as fh:
        fh.write(text)
    try:
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(text.replace(fault.find, fault.replace, 1))
        if run(["cmake", "--build", build_dir, "-j", str(jobs), "--target", *fault.targets], log) != 0:
            return "caught (does not build)"
        status = run(["ctest", "--test-dir", build_dir, "-j", str(jobs), "-R", fault.tests,
                      "--stop-on-failure", "--timeout", "240", "-Q", "--output-log", log + ".ctest"], log)
        if status != 0:
            with open(log + ".ctest", encoding="utf-8", errors="replace") as fh:
                failed = re.findall(r"\d+ - (\S+) \(Failed|\d+ - (\S+) \(Timeout", fh.read())
            names = sorted({a or b for a, b in failed})
            return "caught (" + (", ".join(names[:3]) or "a covering test") + ")"
        return "GOT THROUGH"
    finally:
        os.replace(kept, path)
        # Newer than any object built from the fault, so the next build compiles it again.
        now = time.time() + 2
        os.utime(path, (now, now))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folders", nargs="+")
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--only", default="")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("-j", type=int, default=8)
    args = ap.parse_args()

    # A kill is an exception here, so the finally above puts the source back.
    def stop(signum, _):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    restore_left_copies()
    only = {int(x) for x in args.only.split(",") if x}
    log = os.path.join(args.build_dir, "mutate.log")
    totals = []
    stale = 0
    try:
        for folder in args.folders:
            faults = read_list(folder)
            tried = caught = 0
            for f in faults:
                if only and f.number not in only:
                    continue
                if args.list:
                    print(f"{folder} {f.number:2}  {f.file}: {f.what}")
                    continue
                if args.check:
                    with open(os.path.join(ROOT, f.file), encoding="utf-8") as fh:
                        n = fh.read().count(f.find)
                    if n != 1:
                        print(f"{folder} {f.number:2}  stale ({n} times)  {f.line}  {f.file}: {f.what}")
                        stale += 1
                    continue
                verdict = probe(f, args.build_dir, args.j, log)
                print(f"{folder} {f.number:2}  {verdict:40}  {f.file}: {f.what}", flush=True)
                if not verdict.startswith("stale"):
                    tried += 1
                    caught += verdict.startswith("caught")
            if not args.list and not args.check:
                totals.append((folder, tried, caught))
    except KeyboardInterrupt:
        print("stopped; the source of the fault being tried is put back")
        # Rebuild the restored source so the build folder matches the code again.
        subprocess.run(["cmake", "--build", args.build_dir, "-j", str(args.j), "--target", "spindrel"],
                       cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return 130
    if args.check:
        print(f"{stale} stale faults")
        return 1 if stale else 0
    for folder, tried, caught in totals:
        pct = 100.0 * caught / tried if tried else 0.0
        print(f"{folder}: {caught} of {tried} faults caught ({pct:.0f} %)")
    if totals:
        # Leave the build folder built from the restored sources.
        run(["cmake", "--build", args.build_dir, "-j", str(args.j)], log)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Draws the house from the code's own includes: each folder of code is a room, an include of a
file in another room is a stair between them. Rooms are put on floors (a room sits above every
room it includes). Exits 1 when rooms include each other in a circle, naming it.

  tools/house.py            the drawing (floors, rooms, what each room includes)
  tools/house.py --check    only the circle check (run by the tests)
  tools/house.py --dot      the graph in Graphviz form
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Every top-level folder holds rooms of the house except these (tests, tools, data, the page).
NOT_CODE = {"assets", "bench", "build", "cmake", "docs", "packaging", "tests", "tools", "web"}
CODE = sorted(d for d in os.listdir(ROOT)
              if os.path.isdir(os.path.join(ROOT, d)) and not d.startswith(".") and d not in NOT_CODE)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(path):
    """The room of a file: its folder, relative to the root."""
    return os.path.dirname(path)


def read_house():
    files = []
    for top in CODE:
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            for n in names:
                if n.endswith((".h", ".cpp")):
                    files.append(os.path.relpath(os.path.join(dirpath, n), ROOT))
    known = set(files)
    stairs = {}  # room -> {room it includes: [(file, included file)]}
    for f in sorted(files):
        stairs.setdefault(room_of(f), {})
        with open(os.path.join(ROOT, f), encoding="utf-8") as fh:
            text = fh.read()
        for inc in INCLUDE.findall(text):
            if inc not in known:
                continue  # a library's header, or one generated at build time
            to = room_of(inc)
            if to != room_of(f):
                stairs[room_of(f)].setdefault(to, []).append((f, inc))
    return stairs


def circles(stairs):
    """Strongly connected groups of more than one room (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in stairs.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                out.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(stairs):
        if v not in index:
            visit(v)
    return out


def floors(stairs):
    """Floor 0 includes no other room; each room sits one floor above the highest it includes."""
    memo = {}

    def floor(v):
        if v not in memo:
            memo[v] = 0
            memo[v] = max([floor(w) + 1 for w in stairs.get(v, {})], default=0)
        return memo[v]

    for v in stairs:
        floor(v)
    return memo


def main(argv):
    stairs = read_house()
    found = circles(stairs)
    if found:
        for group in found:
            print("circle: " + " <-> ".join(group))
            for a in group:
                for b in group:
                    for f, inc in stairs[a].get(b, [])[:3]:
                        print(f"  {f} includes {inc}")
        return 1
    if "--check" in argv:
        print(f"{len(stairs)} rooms, no circle")
        return 0
    if "--dot" in argv:
        print("digraph house {\n  rankdir=BT;")
        for a in sorted(stairs):
            for b in sorted(stairs[a]):
                print(f'  "{a}" -> "{b}";')
        print("}")
        return 0
    fl = floors(stairs)
    top = max(fl.values())
    print(f"{len(stairs)} rooms on {top + 1} floors, no circle (a room includes only rooms below it)\n")
    for n in range(top, -1, -1):
        rooms = sorted(r for r in fl if fl[r] == n)
        print(f"floor {n}:")
        for r in rooms:
            below = ", ".join(sorted(stairs[r])) or "-"
            print(f"  {r:24} includes {below}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

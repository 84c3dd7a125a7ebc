#!/usr/bin/env python3
"""Prints what a replay file (docs/REPLAYS.md, format 1) holds: its header, its inputs and its
recorded result. A reader written from the format's description alone, so it checks the
description as well: replay_info.py FILE..."""
import struct
import sys
import zlib

KINDS = ["tap", "coin continue", "video start", "video continue", "hold", "release", "end", "video shown",
         "video closed"]
PHASES = ["between", "clock", "ui", "updates", "late"]


class Reader:
    def __init__(self, b):
        self.b, self.pos = b, 0

    def take(self, n):
        if self.pos + n > len(self.b):
            raise ValueError(f"truncated at byte {self.pos}")
        out = self.b[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def var(self):
        v, shift = 0, 0
        while True:
            byte = self.u8()
            v |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                return v

    def svar(self):
        z = self.var()
        return (z >> 1) ^ -(z & 1)

    def f32(self, n=1):
        return struct.unpack(f"<{n}f", self.take(4 * n))

    def f64(self):
        return struct.unpack("<d", self.take(8))[0]


def read(path):
    b = open(path, "rb").read()
    r = Reader(b)
    if r.take(4) != b"SPRP":
        raise ValueError("not a replay")
    fmt = r.u8()
    if fmt != 1:
        raise ValueError(f"format {fmt}")
    out = {"format": fmt, "version": r.take(r.u8()).decode(), "daily": bool(r.u8() & 1)}
    out["date"] = struct.unpack("<I", r.take(4))[0]
    out["seed"] = r.var()
    out["level"], out["track"], out["skin"], out["bestBefore"], out["coinsBefore"] = [r.svar() for _ in range(5)]
    out["startPhase"] = PHASES[r.u8()]
    out["nextBlockTime"], out["timeScale"] = r.f32(2)
    out["gameTime"], out["physicsCarry"], out["cylinderElapsed"] = r.f64(), r.f64(), r.f64()
    out["cylinderRotation"] = r.f32(4)
    out["ballPosition"], out["ballVelocity"], out["ballFlags"] = r.f32(3), r.f32(3), r.u8()
    out["stageOrder"] = [r.svar() for _ in range(r.var())]
    events, frame = [], 0
    for _ in range(r.var()):
        v = r.var()
        frame += v >> 7
        events.append((frame, KINDS[v >> 3 & 15], PHASES[v & 7]))
    out["events"] = events
    out["metres"], out["coins"] = r.svar(), r.svar()
    out["frames"] = r.var()
    crc = struct.unpack("<I", r.take(4))[0]
    if r.pos != len(b) or crc != zlib.crc32(b[:-4]):
        raise ValueError("damaged")
    return out


if __name__ == "__main__":
    for path in sys.argv[1:]:
        info = read(path)
        events = info.pop("events")
        print(path)
        for k, v in info.items():
            print(f"  {k}: {v}")
        print(f"  events ({len(events)}):")
        for e in events:
            print(f"    frame {e[0]:6}  {e[1]:15} {e[2]}")

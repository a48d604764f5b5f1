#!/usr/bin/python3
"""Reads the room files back and checks that the story can be played through.

It parses data/map<n>.std the way the game reads them (comma- or line-separated fields, quoted
texts, Shift-JIS), then checks counts, slots, doors, destinations, and walks the player through
the facility: from the start in room 1, with the keys and codes the rooms give out, to room 12.
Run it after changing rooms.py; make_all.py runs it too and stops on a problem.
"""

import collections
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gfx  # noqa: E402

ITEMS = {"救急パック", "弾", "古いカードキー", "救急パックと弾"}
FIXTURES = {"TABLE", "DESK", "DESK2"}
DIRS = {4: (-1, 0), 5: (1, 0), 6: (0, -1), 7: (0, 1)}
START = (1, 18, 156)
MESSAGE_WIDTH = 284  # the strip's text starts at x 15


class Problem(Exception):
    pass


# -- reading ------------------------------------------------------------------------------------


def fields(raw):
    """Splits the text into fields as the sequential reader does."""
    s = raw.decode("cp932")
    out, i, n = [], 0, len(s)
    while i < n:
        while i < n and s[i] in " \t":
            i += 1
        if i >= n:
            break
        if s[i] == '"':
            j = s.index('"', i + 1)
            out.append(s[i + 1:j])
            i = j + 1
            while i < n and s[i] not in ",\r\n":
                i += 1
        else:
            j = i
            while j < n and s[j] not in ",\r\n":
                j += 1
            out.append(s[i:j].strip())
            i = j
        if i < n and s[i] == ",":
            i += 1
        elif i < n and s[i] == "\r":
            i += 1
            if i < n and s[i] == "\n":
                i += 1
        elif i < n and s[i] == "\n":
            i += 1
    return out


class Reader:
    def __init__(self, toks, where):
        self.t, self.i, self.where = toks, 0, where

    def text(self):
        if self.i >= len(self.t):
            raise Problem(f"{self.where}: file ends early")
        self.i += 1
        return self.t[self.i - 1]

    def num(self, lo, hi):
        s = self.text()
        try:
            v = int(s)
        except ValueError:
            raise Problem(f"{self.where}: {s!r} is not a whole number")
        if not lo <= v <= hi:
            raise Problem(f"{self.where}: {v} outside {lo}..{hi}")
        return v


def load_room(path, num):
    with open(path, "rb") as f:
        r = Reader(fields(f.read()), os.path.basename(path))
    room = {"num": num}
    counts = [r.num(0, 255) for _ in range(6)]
    ni, nf, ne, ns, nd, nw = counts
    room["items"] = [(r.text(), r.num(-2**31, 2**31 - 1), r.num(-2**31, 2**31 - 1)) for _ in range(ni)]
    room["fixtures"] = [(r.text(), r.num(-2**31, 2**31 - 1), r.num(-2**31, 2**31 - 1)) for _ in range(nf)]
    room["enemies"] = [(r.num(0, 255), r.num(-10**6, 10**6), r.num(-10**6, 10**6)) for _ in range(ne)]
    room["spots"] = [(r.text(), r.num(-32768, 32767), r.num(-32768, 32767), r.num(0, 255)) for _ in range(ns)]
    doors = []
    for _ in range(nd):
        poly = [(r.num(-2**31, 2**31 - 1), r.num(-2**31, 2**31 - 1)) for _ in range(4)]
        d = {"poly": poly, "facing": r.num(0, 255), "target": r.num(0, 255), "key": r.text(),
             "locked": r.text(), "dest": (r.num(-32768, 32767), r.num(-32768, 32767))}
        doors.append(d)
    room["doors"] = doors
    room["walls"] = [[(r.num(-2**31, 2**31 - 1), r.num(-2**31, 2**31 - 1)) for _ in range(4)] for _ in range(nw)]
    return room


# -- geometry -----------------------------------------------------------------------------------


def poly_mask(poly):
    """Pixels a winding-filled polygon holds, sampled at pixel centres (GDI's half-open rule)."""
    ys, xs = np.mgrid[0:200, 0:300].astype(np.float64) + 0.5
    wn = np.zeros(xs.shape, np.int32)
    for k in range(4):
        x0, y0 = poly[k]
        x1, y1 = poly[(k + 1) % 4]
        cross = (x1 - x0) * (ys - y0) - (xs - x0) * (y1 - y0)
        up = (y0 <= ys) & (y1 > ys) & (cross > 0)
        down = (y0 > ys) & (y1 <= ys) & (cross < 0)
        wn += up.astype(np.int32) - down.astype(np.int32)
    return wn != 0


def inside(mask, x, y):
    return 0 <= x < 300 and 0 <= y < 200 and bool(mask[y, x])


class Scale:
    def __init__(self, half):
        self.a, self.b, self.c, self.d = (5, 10, 15, 20) if half else (10, 20, 30, 40)
        self.maxx, self.maxy = (279, 180) if half else (258, 160)

    def corners(self, x, y):
        return [(x + self.a, y + self.b), (x + self.c, y + self.b), (x + self.c, y + self.d),
                (x + self.a, y + self.d)]

    def box_holds(self, x, y, px, py):
        return x + self.a <= px < x + self.c and y + self.b <= py < y + self.d


class Geometry:
    def __init__(self, room):
        self.room = room
        self.s = Scale(room["num"] == 0)
        walls = np.zeros((200, 300), bool)
        for w in room["walls"]:
            walls |= poly_mask(w)
        self.walls = walls
        self.sat = np.pad(walls.astype(np.int32).cumsum(0).cumsum(1), ((1, 0), (1, 0)))
        self.door_masks = [poly_mask(d["poly"]) for d in room["doors"]]

    def box_clear(self, x0, y0, x1, y1):
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, 300), min(y1, 200)
        if x1 <= x0 or y1 <= y0:
            return True
        s = self.sat
        return s[y1, x1] - s[y0, x1] - s[y1, x0] + s[y0, x0] == 0

    def valid(self, x, y):
        s = self.s
        if not (0 <= x <= s.maxx and 0 <= y <= s.maxy):
            return False
        return self.box_clear(x + s.a, y + s.b, x + s.c, y + s.d)

    def flood(self, starts):
        seen = set()
        q = collections.deque()
        for p in starts:
            if self.valid(*p) and p not in seen:
                seen.add(p)
                q.append(p)
        while q:
            x, y = q.popleft()
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                n = (x + dx, y + dy)
                if n not in seen and self.valid(*n):
                    seen.add(n)
                    q.append(n)
        return seen

    def touches_door(self, i, x, y):
        d = self.room["doors"][i]
        if any(self.s.box_holds(x, y, px, py) for px, py in d["poly"]):
            return True
        return any(inside(self.door_masks[i], px, py) for px, py in self.s.corners(x, y))

    def touches_square(self, sx, sy, x, y, both=True):
        sq = [(sx - 10, sy - 10), (sx + 30, sy - 10), (sx + 30, sy + 30), (sx - 10, sy + 30)]
        if any(sx - 10 <= px < sx + 30 and sy - 10 <= py < sy + 30 for px, py in self.s.corners(x, y)):
            return True
        return both and any(self.s.box_holds(x, y, px, py) for px, py in sq)

    def usable(self, reach, touch, facing):
        dx, dy = DIRS.get(facing, (0, 0))
        if (dx, dy) == (0, 0):
            return False
        for x, y in reach:
            if touch(x, y) and ((x - 2 * dx, y - 2 * dy) in reach or not self.valid(x + dx, y + dy)):
                return True
        return False


# -- checks -------------------------------------------------------------------------------------


def check_static(rooms, problems):
    for n, room in rooms.items():
        g = room["geo"]
        where = f"room {n}"
        if len(room["items"]) + len(room["enemies"]) > 10:
            problems.append(f"{where}: more than 10 items and enemies")
        for name, x, y in room["items"]:
            if name not in ITEMS:
                problems.append(f"{where}: unknown item {name}")
            if not g.box_clear(x, y, x + 20, y + 20) or not (0 <= x <= 280 and 0 <= y <= 180):
                problems.append(f"{where}: item {name} at ({x}, {y}) lies in a wall or off the field")
        for name, _x, _y in room["fixtures"]:
            if name not in FIXTURES:
                problems.append(f"{where}: unknown fixture {name}")
        for i, (kind, x, y) in enumerate(room["enemies"]):
            if kind not in (1, 2, 3, 4):
                problems.append(f"{where}: enemy kind {kind}")
            if kind == 3 and not (n == 12 and i == 0):
                problems.append(f"{where}: a kind-3 figure outside the final room")
            if n == 0 and kind != 1:
                problems.append(f"{where}: only the chaser shrinks in the half-scale room")
            w, h = {1: (10, 10) if n == 0 else (20, 20), 2: (20, 30), 3: (42, 40), 4: (20, 20)}.get(kind, (0, 0))
            if not g.box_clear(x, y, x + w, y + h) or x < 0 or y < 0 or x + w > 300 or y + h > 200:
                problems.append(f"{where}: enemy {i} at ({x}, {y}) lies in a wall or off the field")
        for text, _x, _y, facing in room["spots"]:
            if facing not in DIRS:
                problems.append(f"{where}: spot {text!r} has facing {facing}")
            if text not in ("PC", "PC2") and gfx.text_width(text) > MESSAGE_WIDTH:
                problems.append(f"{where}: spot text too wide for the strip: {text}")
        for i, d in enumerate(room["doors"]):
            t = d["target"]
            if d["facing"] not in DIRS:
                problems.append(f"{where}: door {i} facing {d['facing']}")
            if t not in rooms:
                problems.append(f"{where}: door {i} leads to missing room {t}")
                continue
            if (n == 0) != (t in (1, 8)) and (n == 0 or t == 0):
                problems.append(f"{where}: door {i} links the half-scale room with room {t}")
            if d["key"] != "NO" and gfx.text_width(d["locked"]) > MESSAGE_WIDTH:
                problems.append(f"{where}: locked text too wide: {d['locked']}")
            tg = rooms[t]["geo"]
            dx, dy = d["dest"]
            if not tg.valid(dx, dy):
                problems.append(f"{where}: door {i} puts the player at ({dx}, {dy}) in room {t}, "
                                "inside a wall or off the field")
            for j in range(len(rooms[t]["doors"])):
                if tg.touches_door(j, dx, dy):
                    problems.append(f"{where}: door {i} puts the player on door {j} of room {t}")
            for text, sx, sy, sf in rooms[t]["spots"]:
                if sf == d["facing"] and tg.touches_square(sx, sy, dx, dy):
                    problems.append(f"{where}: door {i} puts the player on spot {text!r} of room {t}")
            # Nobody should be bitten the moment they come through a door.
            for k, (kind, ex, ey) in enumerate(rooms[t]["enemies"]):
                fx, fy = ((tg.s.a + tg.s.c) / 2, (tg.s.b + tg.s.d) / 2)
                if kind != 3 and ((ex + 10 - dx - fx) ** 2 + (ey + 10 - dy - fy) ** 2) ** 0.5 < 64:
                    problems.append(f"{where}: door {i} puts the player next to enemy {k} of room {t}")
    r12 = rooms[12]
    if r12["doors"] or r12["items"]:
        problems.append("room 12 must have no doors and no items")
    if not r12["enemies"] or r12["enemies"][0][0] != 3:
        problems.append("room 12's first enemy must be the mirror double (kind 3)")
    if len(rooms[14]["enemies"]) > 6:
        problems.append("room 14 holds more than 6 enemies")
    if not rooms[8]["spots"]:
        problems.append("room 8 needs an examine spot")
    # A spot that shares a door's facing and reach would speak every time the door is used.
    for n, room in rooms.items():
        g = room["geo"]
        for i, d in enumerate(room["doors"]):
            for text, sx, sy, sf in room["spots"]:
                if sf != d["facing"]:
                    continue
                xs = [x for x, _y in d["poly"]]
                ys = [y for _x, y in d["poly"]]
                for x in range(max(0, min(xs) - 40), min(g.s.maxx, max(xs) + 40) + 1, 2):
                    for y in range(max(0, min(ys) - 50), min(g.s.maxy, max(ys) + 50) + 1, 2):
                        if g.valid(x, y) and g.touches_door(i, x, y) and g.touches_square(sx, sy, x, y):
                            problems.append(f"room {n}: spot {text!r} overlaps door {i}")
                            break
                    else:
                        continue
                    break


def walk(rooms, opening_lines, problems, report):
    """Plays the route: which rooms, keys and codes become reachable, in order."""
    inv, seen_texts, log = set(), set(), []
    knows_p = any("Pキー" in s for s in opening_lines)
    if knows_p:
        log.append("P console: told in the opening text")
    exxt = False
    for rnd in range(20):
        arrivals = collections.defaultdict(set)
        arrivals[START[0]].add(START[1:])
        reach = {}
        changed = True
        while changed:
            changed = False
            for n, starts in list(arrivals.items()):
                g = rooms[n]["geo"]
                if n in reach and reach[n][0] == frozenset(starts):
                    continue
                reach[n] = (frozenset(starts), g.flood(starts))
                changed = True
                for i, d in enumerate(rooms[n]["doors"]):
                    if d["key"] != "NO" and d["key"] not in inv:
                        continue
                    if d["target"] not in rooms:
                        continue
                    if g.usable(reach[n][1], lambda x, y, i=i: g.touches_door(i, x, y), d["facing"]):
                        if d["dest"] not in arrivals[d["target"]]:
                            arrivals[d["target"]].add(d["dest"])
                            changed = True
        before = (frozenset(inv), frozenset(seen_texts), exxt, knows_p)
        for n, (_s, area) in reach.items():
            room, g = rooms[n], rooms[n]["geo"]
            for name, x, y in room["items"]:
                if any(g.touches_square(x, y, px, py, both=False) for px, py in area):
                    if name == "古いカードキー" and name not in inv:
                        log.append(f"古いカードキー: picked up in room {n}")
                    inv.add("救急パック" if name == "救急パックと弾" else name)
            for k, (text, x, y, facing) in enumerate(room["spots"]):
                if not g.usable(area, lambda px, py: g.touches_square(x, y, px, py), facing):
                    continue
                if text == "PC":
                    if "古いカードキー" in inv and "カードキー" not in inv:
                        inv.add("カードキー")
                        log.append(f"カードキー: made at the PC terminal in room {n}")
                elif text == "PC2":
                    if {"qorva", "5281"} <= seen_texts and knows_p is not None and "胚サンプル" not in inv:
                        inv.add("胚サンプル")
                        log.append(f"胚サンプル: from the lock terminal in room {n}")
                else:
                    for code in ("Pキー", "957", "qorva", "5281", "Dprzsmysm", "masterkey", "hovdfqghgu"):
                        if code in text and code not in seen_texts:
                            seen_texts.add(code)
                            log.append(f"{code}: told by a spot in room {n}")
                    if "Pキー" in text and not knows_p:
                        knows_p = True
                if n == 8 and k == 0 and "Pu燃料" in inv:
                    exxt = True
        if 6 in reach and knows_p and "957" in seen_texts and "Pu燃料" not in inv and "マスターキー" not in inv:
            inv.add("Pu燃料")
            log.append("Pu燃料: console word 957 in room 6")
        if exxt and {"Dprzsmysm", "masterkey"} <= seen_texts and knows_p and "マスターキー" not in inv:
            inv.add("マスターキー")
            log.append("マスターキー: fuel used in room 8 shows EXXT: Dprzsmysm; console word masterkey")
        if (frozenset(inv), frozenset(seen_texts), exxt, knows_p) == before:
            break
    reached = set(reach)
    report["reach"] = reached
    report["log"] = log
    report["inventory"] = inv
    if 12 not in reached:
        problems.append(f"room 12 cannot be reached (reached {sorted(reached)}, holding {sorted(inv)})")
    missing = set(range(16)) - reached
    if missing:
        problems.append(f"rooms never reached: {sorted(missing)}")
    if "胚サンプル" not in inv:
        problems.append("the embryo sample cannot be obtained")
    if not knows_p:
        problems.append("no text tells that P opens the console")
    # Every item, spot and door that exists should be usable by someone who gets there.
    for n, (_s, area) in reach.items():
        room, g = rooms[n], rooms[n]["geo"]
        for name, x, y in room["items"]:
            if not any(g.touches_square(x, y, px, py, both=False) for px, py in area):
                problems.append(f"room {n}: item {name} at ({x}, {y}) cannot be picked up")
        for text, x, y, facing in room["spots"]:
            if not g.usable(area, lambda px, py: g.touches_square(x, y, px, py), facing):
                problems.append(f"room {n}: spot {text!r} cannot be read")
        for i, d in enumerate(room["doors"]):
            if not g.usable(area, lambda px, py, i=i: g.touches_door(i, px, py), d["facing"]):
                problems.append(f"room {n}: door {i} to room {d['target']} cannot be used")


def budget(rooms, report):
    hp = {1: 50, 2: 100, 3: 0, 4: 100}
    shots = sum(hp[k] // 10 for r in rooms.values() for k, _x, _y in r["enemies"])
    ammo = 50 + 30 * sum(1 for r in rooms.values() for name, _x, _y in r["items"] if name in ("弾", "救急パックと弾"))
    packs = sum(1 for r in rooms.values() for name, _x, _y in r["items"] if name in ("救急パック", "救急パックと弾"))
    report["budget"] = (shots, ammo, packs)


def load_all(data_dir):
    rooms = {}
    for n in range(16):
        path = os.path.join(data_dir, f"map{n}.std")
        room = load_room(path, n)
        room["geo"] = Geometry(room)
        rooms[n] = room
    return rooms


def opening(data_dir):
    path = os.path.join(data_dir, "opening.dat")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return fields(f.read())


def main(data_dir=gfx.DATA, quiet=False):
    problems, report = [], {}
    try:
        rooms = load_all(data_dir)
    except (Problem, OSError) as e:
        print(f"check_rooms: {e}")
        return 1
    check_static(rooms, problems)
    walk(rooms, opening(data_dir), problems, report)
    budget(rooms, report)
    if not quiet:
        for line in report.get("log", []):
            print("  " + line)
        shots, ammo, packs = report["budget"]
        print(f"  budget: {shots} shots kill every enemy; {ammo} rounds to find; {packs} first-aid packs")
    for p in problems:
        print("problem: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else gfx.DATA))

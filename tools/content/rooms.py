"""The facility: sixteen rooms, their furniture, enemies, texts and doors.

This file is the source of the room files data/map<n>.std and of the room pictures: the picture
generator draws the walls, doors and desks from the same rectangles the game collides with.

Geometry rules the game relies on (play area 300 x 200):
- The player's feet box is (X+10, Y+20)..(X+30, Y+40) at full scale and half that in room 0;
  X is kept in 0..258 and Y in 0..160 (room 0: 0..279 and 0..180).
- A door is used by touching its polygon while facing it: up doors sit on the back wall, side
  doors on the side edges, down doors on the bottom edge (narrow, so that a player standing
  against the bottom edge still holds one of its corners).
- Desks are copied back over the sprites, so nobody may stand in front of them: they stand at
  the bottom edge and block everything below their top.
"""

ITEM_NAMES = ("救急パック", "弾", "古いカードキー", "救急パックと弾")

# Scale of a room: feet-box offsets (left, top, right, bottom) and the largest X and Y.
FULL = {"feet": (10, 20, 30, 40), "max": (258, 160)}
HALF = {"feet": (5, 10, 15, 20), "max": (279, 180)}


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


class Room:
    def __init__(self, num, name, theme, top=44):
        self.num = num
        self.name = name
        self.theme = theme
        self.top = top
        self.half = num == 0
        self.items = []  # (name, x, y)
        self.fixtures = []  # (name, x, y)
        self.enemies = []  # (kind, x, y)
        self.spots = []  # (text, x, y, facing)
        self.doors = []  # dicts, resolved later
        self.walls = []  # (polygon, style, extra)
        self.art = []  # decorations for the picture: (kind, args...)
        self.arrival = None  # explicit arrival for a room with no door back (room 12)
        side = 8 if not self.half else 4
        self.wall(rect(0, 0, 300, top), "back")
        self.wall(rect(0, top, side, 200), "side")
        self.wall(rect(300 - side, top, 300, 200), "side")

    @property
    def scale(self):
        return HALF if self.half else FULL

    # -- contents -----------------------------------------------------------------------------
    def wall(self, poly, style, **extra):
        self.walls.append((poly, style, extra))

    def block(self, x0, y0, x1, y1, style, **extra):
        self.wall(rect(x0, y0, x1, y1), style, **extra)

    def item(self, name, x, y):
        assert name in ITEM_NAMES
        self.items.append((name, x, y))

    def enemy(self, kind, x, y):
        self.enemies.append((kind, x, y))

    def spot(self, text, x, y, facing):
        self.spots.append((text, x, y, facing))

    def wall_spot(self, text, sx):
        """A spot on the back wall, centred on sx, read while facing up against the wall."""
        self.spot(text, sx - 10, self.top - 16, 6)

    def front_spot(self, text, sx, y1):
        """A spot on the south face (y1) of a block, read from below while facing up."""
        self.spot(text, sx - 10, y1 - 14, 6)

    def desk_spot(self, text, sx, desk_top):
        """A spot on a desk at the bottom edge, read from behind the desk while facing down."""
        self.spot(text, sx - 10, desk_top - 6, 7)

    def desk(self, x, y, big=False):
        w, h = (200, 35) if big else (76, 25)
        self.fixtures.append(("DESK2" if big else "DESK", x, y))
        # The desk top hides the feet of whoever stands behind it; nothing can stand in front.
        self.wall(rect(x, y + 8, x + w, 200), "deskfoot", fixture=True)

    def table(self, x, y):
        self.fixtures.append(("TABLE", x, y))
        self.wall(rect(x + 4, y + 20, x + 64, 200), "tablefoot", fixture=True)

    def door(self, side, pos, target, key="NO", locked="", tag=None):
        self.doors.append({"side": side, "pos": pos, "target": target, "key": key,
                           "locked": locked, "tag": tag})

    def decor(self, kind, *args, **kw):
        self.art.append((kind, args, kw))

    # -- door geometry ------------------------------------------------------------------------
    def door_poly(self, d):
        s, p, t = d["side"], d["pos"], self.top
        if self.half:
            if s == "up":
                return rect(p - 9, t - 4, p + 9, t + 4)
            if s == "down":
                return rect(p - 4, 192, p + 4, 200)
            if s == "left":
                return rect(0, p - 7, 8, p + 7)
            return rect(288, p - 7, 300, p + 7)
        if s == "up":
            return rect(p - 18, t - 8, p + 18, t + 8)
        if s == "down":
            return rect(p - 8, 184, p + 8, 200)
        if s == "left":
            return rect(0, p - 14, 16, p + 14)
        return rect(284, p - 14, 300, p + 14)

    def arrival_at(self, d):
        """Where a player coming in through this door stands: clear of it, facing away."""
        s, p, t = d["side"], d["pos"], self.top
        if self.half:
            if s == "up":
                return (p - 10, t - 3)
            if s == "down":
                return (p - 10, 168)
            if s == "left":
                return (8, p - 15)
            return (267, p - 15)
        if s == "up":
            return (p - 20, t - 6)
        if s == "down":
            return (p - 20, 136)
        if s == "left":
            return (16, p - 30)
        return (242, p - 30)


FACING = {"up": 6, "down": 7, "left": 4, "right": 5}

# -- the facility -------------------------------------------------------------------------------

R = {}


def room(num, name, theme, top=44):
    R[num] = Room(num, name, theme, top)
    return R[num]


# Room 1: the loading lobby where the mission starts, bottom left at (18, 156).
r = room(1, "搬入ロビー", "dock")
r.door("up", 150, 2)
r.door("left", 110, 0)
r.block(196, 44, 272, 84, "crates")
r.block(96, 118, 138, 150, "crate")
r.block(218, 130, 284, 172, "crates")
r.wall_spot("案内図:北は研究棟、西は大ホールに続く", 64)
r.front_spot("貼り紙:携帯端末のコンソールはPキーで開く", 117, 150)
r.front_spot("作業メモ:持ち物はリストをダブルクリックで使う", 234, 84)
r.item("弾", 160, 96)
r.enemy(1, 236, 100)
r.decor("sign", 64, "MAP")
r.decor("note", 117, 132)
r.decor("note", 234, 66)
r.decor("stripes", 120, 180, 200, 196)
r.decor("blood", 60, 70, 14)
r.decor("light", 80, 120, 90)
r.decor("light", 220, 100, 90)

# Room 0: the great hall, seen from far above (half scale). Only rooms 1 and 8 lead here.
r = room(0, "大ホール", "atrium", top=30)
r.door("right", 150, 1)
r.door("down", 40, 8)
r.block(122, 30, 178, 80, "bigtank")
r.block(40, 100, 54, 110, "planter")
r.block(246, 100, 260, 110, "planter")
r.block(90, 150, 120, 158, "bench")
r.block(180, 150, 210, 158, "bench")
r.front_spot("巨大な培養槽だ。何かの影が浮かんでいる・・・", 150, 80)
r.wall_spot("大ホール。施設の中心部だ", 220)
r.enemy(1, 96, 80)
r.enemy(1, 200, 96)
r.enemy(1, 150, 168)
r.decor("sign", 220, "HALL")
r.decor("emblem", 150, 124, 34)
r.decor("light", 150, 90, 120)

# Room 2: the main corridor; the card key opens the way north.
r = room(2, "研究棟A 廊下", "corridor")
r.door("down", 150, 1)
r.door("left", 110, 3)
r.door("right", 110, 4)
r.door("up", 150, 7, "カードキー", "研究棟Bへの扉だ。カードキーが必要だ")
r.block(34, 56, 94, 74, "bench")
r.block(206, 56, 266, 74, "bench")
r.block(56, 136, 80, 158, "planter")
r.block(220, 136, 244, 158, "planter")
r.wall_spot("この先、研究棟B。カードキー所持者のみ", 86)
r.wall_spot("自販機だ。中身は空っぽだ", 250)
r.enemy(1, 60, 160)
r.enemy(4, 230, 170)
r.decor("sign", 86, "B")
r.decor("vending", 250)
r.decor("blood", 190, 150, 10)
r.decor("light", 150, 110, 110)

# Room 3: the office, where the old card key lies.
r = room(3, "事務室", "office")
r.door("right", 110, 2)
r.desk(20, 172)
r.desk(108, 172)
r.desk(196, 172)
r.block(86, 88, 166, 118, "officetable")
r.block(222, 44, 280, 66, "copier")
r.desk_spot("メモ:古いカードキーは保安室の端末で更新せよ", 58, 172)
r.desk_spot("パソコンは壊れている。キーボードに血の跡・・・", 234, 172)
r.wall_spot("ホワイトボード:「被験体M 脱走の恐れあり」", 130)
r.item("古いカードキー", 38, 112)
r.item("救急パック", 190, 132)
r.enemy(2, 120, 130)
r.enemy(1, 120, 56)
r.decor("whiteboard", 130)
r.decor("papers", 40, 140)
r.decor("papers", 170, 76)
r.decor("blood", 236, 150, 16)
r.decor("light", 70, 110, 90)
r.decor("light", 220, 110, 90)

# Room 4: the security office with the card-key terminal.
r = room(4, "保安室", "security")
r.door("left", 110, 2)
r.block(118, 44, 202, 66, "console")
r.block(232, 44, 288, 66, "lockers")
r.desk(196, 172)
r.spot("PC", 150, 52, 6)
r.desk_spot("警備日誌:燃料庫のロック解除コードは957", 234, 172)
r.wall_spot("監視モニタ:燃料庫に燃料が残っている", 60)
r.item("弾", 60, 150)
r.enemy(1, 236, 110)
r.decor("monitors", 60)
r.decor("papers", 100, 150)
r.decor("light", 150, 110, 110)

# Room 5: the laboratory.
r = room(5, "第一研究室", "lab")
r.door("left", 110, 7)
r.door("down", 210, 15)
r.block(70, 84, 150, 104, "labbench")
r.block(176, 84, 256, 104, "labbench")
r.block(40, 140, 120, 162, "labbench")
r.front_spot("記録:被験体Mは人の動きを鏡のように真似る", 110, 104)
r.wall_spot("培養槽が内側から割られている・・・", 252)
r.item("弾", 250, 130)
r.enemy(2, 110, 52)
r.enemy(2, 260, 60)
r.enemy(1, 60, 172)
r.decor("tanks", 40, 2)
r.decor("tanks", 180, 2, broken=1)
r.decor("goo", 250, 60, 18)
r.decor("light", 150, 100, 110)

# Room 6: the fuel store; the console code 957 opens its locker.
r = room(6, "燃料庫", "fuel")
r.door("left", 120, 8)
r.block(60, 44, 236, 70, "fuelrack")
r.block(248, 44, 288, 80, "locker")
r.block(120, 118, 172, 146, "drums")
r.front_spot("燃料ロッカーだ。解除コードはコンソールで打つ", 268, 80)
r.wall_spot("放射線管理区域。Pu燃料保管庫", 30)
r.item("救急パック", 60, 160)
r.enemy(2, 150, 84)
r.enemy(4, 220, 150)
r.decor("radsign", 30)
r.decor("stripes", 20, 180, 280, 196)
r.decor("light", 150, 110, 110)

# Room 7: the corridor of the north wing: director's office, infirmary, lab, final section.
r = room(7, "研究棟B 廊下", "corridor2")
r.door("down", 150, 2)
r.door("left", 110, 13)
r.door("right", 110, 5)
r.door("up", 70, 10)
r.door("up", 230, 11, "マスターキー", "最終区画の扉だ。マスターキーが要る")
r.block(120, 120, 180, 138, "bench")
r.wall_spot("案内:北西は所長室、北東は最終区画", 150)
r.enemy(1, 70, 176)
r.enemy(1, 220, 176)
r.enemy(2, 150, 70)
r.decor("sign", 150, "N")
r.decor("blood", 90, 170, 12)
r.decor("light", 90, 110, 90)
r.decor("light", 220, 110, 90)

# Room 8: the generator room with the master-key machine (its first spot, changed by the fuel).
r = room(8, "発電室", "power")
r.door("up", 140, 0)
r.door("right", 120, 6, "カードキー", "燃料庫だ。カードキーがないと開かない")
r.door("down", 150, 14)
r.block(20, 44, 104, 116, "generator")
r.block(226, 44, 262, 62, "kiosk")
r.front_spot("マスターキー発行機だ。電源が落ちている", 244, 62)
r.front_spot("発電機は燃料切れだ。Pu燃料があれば動く", 62, 116)
r.wall_spot("説明書:表示の暗号を解き、コンソールに打て", 206)
r.item("弾", 252, 80)
r.enemy(1, 40, 150)
r.enemy(4, 60, 126)
r.decor("pipes")
r.decor("note", 206, 22)
r.decor("light", 150, 110, 110)

# Room 9: the sample vault; the lock terminal gives the embryo sample.
r = room(9, "標本保管庫", "vault")
r.door("left", 110, 11)
r.block(210, 44, 250, 64, "terminal")
r.block(30, 130, 74, 166, "coldtank")
r.block(226, 130, 270, 166, "coldtank")
r.spot("PC2", 220, 50, 6)
r.wall_spot("保管庫の扉だ。端末でロックを外せそうだ", 120)
r.item("救急パック", 48, 80)
r.enemy(2, 150, 130)
r.enemy(1, 250, 90)
r.decor("vaultdoor", 120)
r.decor("light", 150, 100, 120)

# Room 10: the director's office: his ID and his code book.
r = room(10, "所長室", "director")
r.door("down", 60, 7)
r.desk(90, 160, big=True)
r.block(16, 70, 52, 124, "sofa")
r.desk_spot("所長のIDカードだ。ID:qorva とある", 130, 160)
r.desk_spot("暗号帳:発行機のDprzsmysmはmasterkey", 236, 160)
r.wall_spot("所長の日誌:「あれは私の姿を写し取った」", 150)
r.item("弾", 24, 150)
r.enemy(2, 180, 80)
r.decor("bookshelf", 150)
r.decor("rug", 70, 64, 230, 150)
r.decor("light", 150, 110, 120)

# Room 11: the gate hall before the final section.
r = room(11, "最終区画前", "gate")
r.door("down", 230, 7)
r.door("right", 110, 9)
r.door("up", 150, 12)
r.block(40, 44, 60, 64, "pillar")
r.block(240, 44, 260, 64, "pillar")
r.wall_spot("警告:この先の最終区画からは戻れない", 80)
r.wall_spot("メモ:鏡像体を正面から撃つと弾が跳ね返る", 222)
r.front_spot("研究メモ:印が光り、奴が背を向けた時に撃て", 250, 64)
r.item("救急パックと弾", 30, 160)
r.item("弾", 110, 150)
r.enemy(1, 60, 130)
r.decor("supplybag", 30, 160)
r.decor("warnlight", 150)
r.decor("warnsign", 80)
r.decor("note", 222, 22)
r.decor("note", 250, 50)
r.decor("stripes", 128, 44, 172, 52)
r.decor("light", 150, 110, 110)

# Room 12: the final section. The mirror double is its first enemy; there is no way back.
r = room(12, "最終区画", "mirror", top=36)
r.block(8, 100, 292, 112, "glass")
r.enemy(3, 129, 48)
r.arrival = (129, 150)
r.decor("light", 150, 150, 120)
r.decor("light", 150, 60, 90)

# Room 13: the infirmary.
r = room(13, "医務室", "clinic")
r.door("right", 110, 7)
r.block(16, 56, 68, 98, "bed")
r.block(16, 120, 68, 162, "bed")
r.block(120, 44, 200, 60, "medshelf")
r.table(150, 140)
r.desk_spot("看護日誌:保管庫のパスワードは5281だそうだ", 184, 146)
r.front_spot("薬品棚は荒らされている", 160, 60)
r.item("救急パック", 100, 80)
r.item("救急パック", 240, 160)
r.enemy(4, 100, 130)
r.decor("curtain", 92)
r.decor("light", 150, 110, 110)

# Room 14: the supply store; its console word refills the shelves.
r = room(14, "補給倉庫", "storage")
r.door("up", 150, 8)
r.block(200, 78, 282, 98, "shelf")
r.block(200, 132, 282, 152, "shelf")
r.block(16, 44, 82, 70, "boxes")
r.wall_spot("在庫メモ:補充はコンソールでhovdfqghgu", 240)
r.item("弾", 60, 150)
r.item("弾", 232, 108)
r.item("救急パック", 150, 162)
r.item("弾", 250, 168)
r.enemy(1, 100, 150)
r.enemy(1, 120, 130)
r.decor("note", 240, 22)
r.decor("light", 150, 110, 110)

# Room 15: the specimen pens.
r = room(15, "実験体飼育室", "pens")
r.door("up", 210, 5)
r.block(16, 60, 80, 100, "cage")
r.block(16, 130, 80, 170, "cage")
r.block(230, 120, 288, 170, "cage")
r.spot("檻は内側から破られている・・・", 80, 70, 4)
r.spot("兵士の遺体だ。先に来た仲間か・・・", 130, 150, 7)
r.item("救急パックと弾", 140, 160)
r.item("弾", 180, 60)
r.enemy(4, 120, 90)
r.enemy(4, 250, 100)
r.enemy(1, 120, 120)
r.enemy(1, 200, 160)
r.decor("soldier", 140, 160)
r.decor("blood", 150, 178, 18)
r.decor("blood", 60, 112, 12)
r.decor("light", 150, 120, 110)


def resolve():
    """Fills every door's polygon, facing and destination from the door that leads back."""
    for room_ in R.values():
        for d in room_.doors:
            d["poly"] = room_.door_poly(d)
            d["facing"] = FACING[d["side"]]
    for room_ in R.values():
        for d in room_.doors:
            target = R[d["target"]]
            back = [b for b in target.doors if b["target"] == room_.num]
            if back:
                dest = target.arrival_at(back[0])
            else:
                dest = target.arrival
            assert dest is not None, (room_.num, d)
            d["dest"] = dest


resolve()


# -- room files -----------------------------------------------------------------------------


def quote(s):
    assert '"' not in s
    return '"' + s + '"'


def pts(poly):
    return ",".join(f"{x},{y}" for x, y in poly)


def std_text(room_):
    """The room file: six counts, then items, fixtures, enemies, spots, doors and walls."""
    lines = [",".join(str(n) for n in (len(room_.items), len(room_.fixtures), len(room_.enemies),
                                        len(room_.spots), len(room_.doors), len(room_.walls)))]
    for name, x, y in room_.items:
        lines.append(f"{quote(name)},{x},{y}")
    for name, x, y in room_.fixtures:
        lines.append(f"{quote(name)},{x},{y}")
    for kind, x, y in room_.enemies:
        lines.append(f"{kind},{x},{y}")
    for text, x, y, facing in room_.spots:
        lines.append(f"{quote(text)},{x},{y},{facing}")
    for d in room_.doors:
        dx, dy = d["dest"]
        lines.append(f"{pts(d['poly'])},{d['facing']},{d['target']},{quote(d['key'])},"
                     f"{quote(d['locked'])},{dx},{dy}")
    for poly, _style, _extra in room_.walls:
        lines.append(pts(poly))
    return "\r\n".join(lines) + "\r\n"


def write_room_files(data_dir):
    import os
    os.makedirs(data_dir, exist_ok=True)
    for num, room_ in sorted(R.items()):
        path = os.path.join(data_dir, f"map{num}.std")
        with open(path, "wb") as f:
            f.write(std_text(room_).encode("cp932"))

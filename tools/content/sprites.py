"""The built-in sprite sheets: imgChr (player), imgEnemy (enemies, missiles, stick-man), imgItem
(menu labels, gauge, spark, icons, table, message strip, zone marker) and the window icon.

Sprites are drawn pixel by pixel with hard edges and a 1-pixel dark outline. The sheets' key
colours (pure blue for imgChr and imgEnemy, black for imgItem) appear only where a cell is meant
to be see-through: the last step of every sheet nudges any stray pixel off the key.
"""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import gfx

BLUE = (0, 0, 255)
# Gaps this small inside a figure are slips of the drawing, not places meant to be see-through.
PINHOLE = 2
BLACK = (0, 0, 0)
OUT = (24, 20, 30)


class Cell:
    """An RGBA cell with a few drawing helpers in cell pixels."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.a = np.zeros((h, w, 4), np.uint8)

    def px(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.a[y, x] = (*c, 255)

    def rect(self, x0, y0, x1, y1, c, hi=None, lo=None):
        """Fills x0..x1-1, y0..y1-1; hi lights the left column, lo darkens the right one."""
        x0, y0, x1, y1 = (int(round(v)) for v in (x0, y0, x1, y1))
        x0c, y0c, x1c, y1c = max(x0, 0), max(y0, 0), min(x1, self.w), min(y1, self.h)
        if x1c <= x0c or y1c <= y0c:
            return
        self.a[y0c:y1c, x0c:x1c] = (*c, 255)
        if hi and x1 - x0 > 2:
            self.a[y0c:y1c, x0c] = (*hi, 255)
        if lo and x1 - x0 > 2:
            self.a[y0c:y1c, x1c - 1] = (*lo, 255)

    def ellipse(self, cx, cy, rx, ry, c):
        y, x = np.mgrid[0:self.h, 0:self.w]
        m = ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0
        self.a[m] = (*c, 255)

    def line(self, x0, y0, x1, y1, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / max(n, 1)
            self.px(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, c)

    def outline(self, c=OUT, diagonal=False):
        self.a = gfx.outline_sprite(self.a, c, 1, diagonal)
        return self

    def solid(self, max_gap=None):
        """No see-through pixel inside the figure (gaps up to max_gap pixels; None: any)."""
        self.a = gfx.fill_holes(self.a, max_gap)
        return self

    def flip(self):
        out = Cell(self.w, self.h)
        out.a = self.a[:, ::-1].copy()
        return out


# -- the player ---------------------------------------------------------------------------------

SKIN, SKIN_D = (232, 188, 150), (190, 140, 108)
HAIR, HAIR_L = (56, 42, 34), (98, 74, 54)
BAND = (176, 44, 44)
JACKET, JACKET_L, JACKET_D = (46, 76, 92), (74, 110, 128), (30, 50, 62)
VEST, VEST_L, VEST_D = (92, 96, 86), (124, 128, 114), (66, 70, 62)
PANTS, PANTS_L, PANTS_D = (52, 56, 66), (78, 82, 94), (36, 38, 46)
BOOT, BOOT_L = (46, 36, 30), (80, 62, 48)
BELT, BUCKLE = (62, 50, 38), (206, 184, 112)
GUN, GUN_L = (58, 60, 68), (132, 136, 150)
PACK, PACK_L, PACK_D = (84, 92, 62), (110, 120, 82), (60, 66, 44)
GLOVE = (40, 40, 46)


def player_front(frame, pose, back=False):
    c = Cell(42, 40)
    cx = 20
    # legs: frames 1 and 3 lift one foot
    lift = {0: (0, 0), 1: (3, 0), 2: (0, 0), 3: (0, 3)}[frame] if not pose else (0, 0)
    for side, dy in ((-1, lift[0]), (1, lift[1])):
        x0 = cx - 5 if side < 0 else cx + 1
        c.rect(x0, 27, x0 + 4, 35 - dy, PANTS, PANTS_L, PANTS_D)
        c.rect(x0 - (1 if side < 0 else 0), 34 - dy, x0 + 4 + (0 if side < 0 else 1), 38 - dy, BOOT, BOOT_L)
    # arms swing opposite to the legs
    swing = {0: (0, 0), 1: (0, 2), 2: (0, 0), 3: (2, 0)}[frame]
    if not pose:
        for side, dy in ((-1, swing[0]), (1, swing[1])):
            x0 = cx - 10 if side < 0 else cx + 7
            c.rect(x0, 15, x0 + 3, 25 - dy, JACKET, JACKET_L, JACKET_D)
            c.rect(x0, 25 - dy, x0 + 3, 28 - dy, GLOVE if back else SKIN)
    # torso
    c.rect(cx - 7, 14, cx + 7, 28, JACKET, JACKET_L, JACKET_D)
    if back:
        c.rect(cx - 5, 15, cx + 5, 25, PACK, PACK_L, PACK_D)
        c.rect(cx - 4, 17, cx + 4, 18, PACK_D)
        c.rect(cx - 4, 22, cx + 4, 23, PACK_D)
    else:
        c.rect(cx - 5, 15, cx + 5, 26, VEST, VEST_L, VEST_D)
        c.rect(cx - 1, 15, cx + 1, 26, VEST_D)
        c.rect(cx - 4, 18, cx - 2, 21, VEST_D)
        c.rect(cx + 2, 18, cx + 4, 21, VEST_D)
    c.rect(cx - 7, 26, cx + 7, 28, BELT)
    if not back:
        c.rect(cx - 1, 26, cx + 1, 28, BUCKLE)
    # head
    c.rect(cx - 3, 12, cx + 3, 15, SKIN_D)
    c.ellipse(cx, 8.5, 6.2, 6.2, HAIR)
    if back:
        c.rect(cx - 4, 4, cx - 1, 6, HAIR_L)
        c.rect(cx - 6, 8, cx + 6, 10, BAND)
        c.rect(cx + 3, 10, cx + 5, 14, BAND)
    else:
        c.rect(cx - 5, 7, cx + 5, 14, SKIN)
        c.rect(cx - 5, 12, cx + 5, 14, SKIN_D)
        c.rect(cx - 6, 5, cx + 6, 7, BAND)
        c.rect(cx - 5, 3, cx + 5, 5, HAIR)
        c.rect(cx - 3, 3, cx, 4, HAIR_L)
        c.px(cx - 3, 9, (30, 28, 40))
        c.px(cx + 2, 9, (30, 28, 40))
        c.px(cx - 3, 8, (30, 28, 40))
        c.px(cx + 2, 8, (30, 28, 40))
        c.rect(cx - 1, 12, cx + 1, 13, (160, 96, 84))
    if pose:
        if back:
            # arms raised forward, the gun pointing away over the shoulder line
            c.rect(cx - 10, 15, cx - 6, 19, JACKET, JACKET_L, JACKET_D)
            c.rect(cx + 6, 15, cx + 10, 19, JACKET, JACKET_L, JACKET_D)
            c.rect(cx - 8, 13, cx - 5, 16, GLOVE)
            c.rect(cx + 5, 13, cx + 8, 16, GLOVE)
        else:
            c.rect(cx - 9, 15, cx - 6, 22, JACKET, JACKET_L, JACKET_D)
            c.rect(cx + 6, 15, cx + 9, 22, JACKET, JACKET_L, JACKET_D)
            c.rect(cx - 6, 20, cx + 6, 23, JACKET, JACKET_L, JACKET_D)
            c.rect(cx - 3, 21, cx + 3, 25, GLOVE)
            c.rect(cx - 2, 23, cx + 2, 31, GUN, GUN_L)
            c.rect(cx - 1, 30, cx + 1, 32, (20, 20, 24))
    return c.outline()


def player_side(frame, pose):
    """Facing left; the right-facing cells are the mirror image."""
    c = Cell(42, 40)
    cx = 20
    # walk cycle: legs apart, passing, apart the other way, passing
    spread = {0: 7, 1: 0, 2: -7, 3: 0}[frame] if not pose else 3
    lift = {0: 0, 1: 2, 2: 0, 3: 2}[frame] if not pose else 0
    back_leg, front_leg = (cx + spread // 2, cx - spread // 2) if spread >= 0 else (cx - spread // 2, cx + spread // 2)
    for lx, dark, dy in ((back_leg, True, lift if frame == 1 else 0), (front_leg, False, lift if frame == 3 else 0)):
        col = PANTS_D if dark else PANTS
        c.rect(lx - 2, 27, lx + 2, 35 - dy, col, None if dark else PANTS_L, PANTS_D)
        c.rect(lx - 4, 34 - dy, lx + 2, 38 - dy, BOOT if not dark else shade_c(BOOT, 0.8), BOOT_L)
    swing = {0: -3, 1: 0, 2: 3, 3: 0}[frame]
    if not pose:
        # far arm, behind the body
        c.rect(cx - 1 - swing, 15, cx + 2 - swing, 25, JACKET_D)
        c.rect(cx - 1 - swing, 25, cx + 2 - swing, 27, SKIN_D)
    # torso and pack
    c.rect(cx - 4, 14, cx + 4, 28, JACKET, JACKET_L, JACKET_D)
    c.rect(cx + 3, 15, cx + 7, 25, PACK, PACK_L, PACK_D)
    c.rect(cx - 4, 15, cx - 1, 26, VEST, VEST_L)
    c.rect(cx - 4, 26, cx + 4, 28, BELT)
    # head, looking left
    c.rect(cx - 2, 12, cx + 2, 15, SKIN_D)
    c.ellipse(cx + 0.5, 8.5, 5.8, 6.2, HAIR)
    c.rect(cx - 6, 6, cx + 1, 14, SKIN)
    c.rect(cx - 6, 12, cx + 1, 14, SKIN_D)
    c.rect(cx - 6, 5, cx + 6, 7, BAND)
    c.rect(cx + 4, 7, cx + 8, 9, BAND)
    c.rect(cx + 5, 9, cx + 7, 12, BAND)
    c.rect(cx - 5, 3, cx + 3, 5, HAIR)
    c.px(cx - 4, 9, (30, 28, 40))
    c.px(cx - 4, 8, (30, 28, 40))
    c.px(cx - 7, 10, SKIN)
    if pose:
        # both hands forward holding the gun level
        c.rect(cx - 11, 17, cx + 1, 20, JACKET, JACKET_L, JACKET_D)
        c.rect(cx - 13, 16, cx - 9, 21, GLOVE)
        c.rect(cx - 20, 15, cx - 10, 18, GUN, GUN_L)
        c.rect(cx - 13, 18, cx - 11, 21, GUN)
        c.px(cx - 20, 16, (20, 20, 24))
    else:
        c.rect(cx - 1 + swing, 15, cx + 2 + swing, 25, JACKET, JACKET_L, JACKET_D)
        c.rect(cx - 1 + swing, 25, cx + 2 + swing, 28, SKIN)
    return c.outline()


def shade_c(col, k):
    return gfx.shade(col, k)


def player_sheet():
    sheet = gfx.keyed_sheet((168, 200), BLUE)
    for row in range(5):
        pose = row == 4
        frame = 0 if pose else row
        cells = {
            0: player_side(frame, pose),
            1: player_front(frame, pose, back=True),
            2: player_side(frame, pose).flip(),
            3: player_front(frame, pose),
        }
        for col, cell in cells.items():
            gfx.place_cell(sheet, cell.solid(PINHOLE).a, 42 * col, 40 * row, BLUE)
    return finish(sheet, BLUE)


# -- the enemies --------------------------------------------------------------------------------

DIR8 = {  # (col, row) -> angle in degrees, counter-clockwise from right, up is 90
    (2, 0): 0, (2, 1): 45, (1, 0): 90, (1, 1): 135, (0, 0): 180, (0, 1): 225, (3, 0): 270, (3, 1): 315,
}


def unit(angle):
    t = math.radians(angle)
    return math.cos(t), -math.sin(t)  # screen y grows downward


def eyeball(angle, seed):
    c = Cell(20, 20)
    r = gfx.rng(seed)
    ux, uy = unit(angle)
    cx, cy, rad = 10.0, 10.0, 7.6
    # the nerve trails behind
    for i in range(6):
        t = 7 + i * 0.9
        c.px(cx - ux * t + math.sin(i * 1.7) * 0.7, cy - uy * t + math.cos(i * 1.3) * 0.7, (150, 50, 60))
        c.px(cx - ux * t + 0.5, cy - uy * t, (120, 36, 46))
    y, x = np.mgrid[0:20, 0:20]
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    d = np.sqrt(dx * dx + dy * dy)
    ball = d <= rad
    light = np.clip(1.05 - 0.5 * ((dx + 3) ** 2 + (dy + 3) ** 2) / rad ** 2, 0.42, 1.0)
    base = np.array([214, 194, 172], np.float32)
    col = base[None, None, :] * light[:, :, None]
    col[d > rad - 1.6] *= np.array([0.95, 0.78, 0.76])
    c.a[ball, :3] = gfx.clamp8(col[ball])
    c.a[ball, 3] = 255
    # veins
    for k in range(7):
        a0 = r.uniform(0, math.tau)
        for s in np.linspace(rad - 0.5, rad * 0.45, 6):
            a0 += r.uniform(-0.35, 0.35)
            c.px(cx + math.cos(a0) * s, cy + math.sin(a0) * s, (190, 46, 52))
    # iris and pupil look the way the eye moves
    ix, iy = cx + ux * 3.2, cy + uy * 3.2
    iris = ((x + 0.5 - ix) ** 2 + (y + 0.5 - iy) ** 2) <= 3.6 ** 2
    c.a[iris & ball] = (150, 176, 40, 255)
    ring = iris & ball & (((x + 0.5 - ix) ** 2 + (y + 0.5 - iy) ** 2) > 2.6 ** 2)
    c.a[ring] = (96, 120, 24, 255)
    pupil = ((x + 0.5 - ix - ux * 0.6) ** 2 + (y + 0.5 - iy - uy * 0.6) ** 2) <= 1.7 ** 2
    c.a[pupil & ball] = (18, 14, 16, 255)
    c.px(ix - 1.3, iy - 1.3, (250, 250, 240))
    return c.outline((70, 16, 24))


def ghoul(angle, seed):
    """The accelerating chaser: a hunched, grey-skinned thing in a torn lab coat."""
    c = Cell(20, 30)
    ux, uy = unit(angle)
    cx = 10
    facing_down = uy > 0.3
    facing_up = uy < -0.3
    side = ux
    skin, skin_d = (150, 164, 140), (104, 118, 98)
    coat, coat_d = (200, 202, 196), (150, 152, 148)
    blood = (130, 20, 24)
    # legs
    step = 1 if seed % 2 else -1
    c.rect(cx - 4 + step, 21, cx - 1 + step, 28, (60, 62, 70))
    c.rect(cx + 1 - step, 21, cx + 4 - step, 28, (60, 62, 70))
    c.rect(cx - 5 + step, 27, cx - 1 + step, 30, (40, 34, 30))
    c.rect(cx + 1 - step, 27, cx + 5 - step, 30, (40, 34, 30))
    # coat, hanging open and torn at the hem
    c.rect(cx - 6, 10, cx + 6, 23, coat, (226, 228, 222), coat_d)
    for hx in range(cx - 6, cx + 6, 3):
        c.px(hx + 1, 23, coat_d)
        c.px(hx, 22, coat_d if hx % 2 else coat)
    if not facing_up:
        c.rect(cx - 2, 11, cx + 2, 22, (90, 96, 88))
        c.rect(cx - 3, 14, cx + 1, 18, blood)
        c.px(cx + 2, 19, blood)
    # arms reach toward where it goes: long, with claws
    ax, ay = ux * 5, uy * 3
    for sx in (-1, 1):
        sx0 = cx + sx * 6
        hx, hy = sx0 + ax + sx * (1 if abs(ux) < 0.5 else 0), 20 + ay
        for t in np.linspace(0, 1, 8):
            c.rect(sx0 + (hx - sx0) * t - 1, 12 + (hy - 12) * t - 1, sx0 + (hx - sx0) * t + 1,
                   12 + (hy - 12) * t + 1, skin_d if sx * side > 0 else skin)
        c.px(hx - 1, hy + 1, (220, 220, 200))
        c.px(hx + 1, hy + 1, (220, 220, 200))
    # head, thrown forward
    hx, hy = cx + ux * 2, 6 + uy * 1.2
    c.ellipse(hx, hy, 4.3, 4.5, skin)
    c.rect(hx - 3, hy + 2, hx + 3, hy + 4, skin_d)
    if not facing_up:
        ex = hx + ux * 1.5
        c.px(ex - 1.5, hy - 0.5, (230, 40, 40))
        c.px(ex + 1.5, hy - 0.5, (230, 40, 40))
        if facing_down or abs(ux) > 0.5:
            c.rect(ex - 1.5, hy + 2, ex + 1.5, hy + 3, (60, 20, 20))
    else:
        c.rect(hx - 3, hy - 3, hx + 3, hy - 1, (84, 96, 80))
    return c.outline()


def crawler(angle, seed):
    """The dodger: a skittering lump of flesh on six legs, seen from above, turned to its way."""
    c = Cell(20, 20)
    ux, uy = unit(angle)
    vx, vy = -uy, ux  # across
    cx, cy = 10.0, 10.0
    leg = (120, 60, 56)
    # six legs, bent
    for i, (along, out) in enumerate(((2.5, 1), (0, 1), (-2.5, 1), (2.5, -1), (0, -1), (-2.5, -1))):
        bx, by = cx + ux * along + vx * out * 3, cy + uy * along + vy * out * 3
        kx, ky = bx + vx * out * 3 + ux * 1.5, by + vy * out * 3 + uy * 1.5
        fx, fy = kx + vx * out * 2 - ux * 2.5, ky + vy * out * 2 - uy * 2.5
        wig = 1 if (i + seed) % 2 else -1
        c.line(bx, by, kx + ux * wig * 0.5, ky + uy * wig * 0.5, leg)
        c.line(kx, ky, fx, fy, (90, 40, 38))
    y, x = np.mgrid[0:20, 0:20]
    along = (x + 0.5 - cx) * ux + (y + 0.5 - cy) * uy
    across = (x + 0.5 - cx) * vx + (y + 0.5 - cy) * vy
    body = (along / 5.2) ** 2 + (across / 4.0) ** 2 <= 1
    shade = np.clip(1.1 - 0.08 * ((x - 8) ** 2 + (y - 8) ** 2) ** 0.5, 0.6, 1.1)
    base = np.array([176, 96, 92], np.float32)
    cols = gfx.clamp8(base[None, None, :] * shade[:, :, None])
    c.a[body, :3] = cols[body]
    c.a[body, 3] = 255
    # lumps and a wet mouth at the front
    for k, (a, b) in enumerate(((-1.5, 1.5), (-2.5, -1.0), (0.5, -2.0))):
        c.px(cx + ux * a + vx * b, cy + uy * a + vy * b, (210, 140, 130))
    mx, my = cx + ux * 4, cy + uy * 4
    c.px(mx, my, (60, 10, 14))
    c.px(mx + vx, my + vy, (60, 10, 14))
    c.px(mx - vx, my - vy, (60, 10, 14))
    c.px(cx + ux * 2.5 + vx * 1.5, cy + uy * 2.5 + vy * 1.5, (250, 230, 120))
    c.px(cx + ux * 2.5 - vx * 1.5, cy + uy * 2.5 - vy * 1.5, (250, 230, 120))
    return c.outline((50, 16, 18))


def missile(angle, frame):
    c = Cell(20, 20)
    ux, uy = unit(angle)
    vx, vy = -uy, ux
    cx, cy = 10.0, 10.0
    y, x = np.mgrid[0:20, 0:20]
    along = (x + 0.5 - cx) * ux + (y + 0.5 - cy) * uy
    across = (x + 0.5 - cx) * vx + (y + 0.5 - cy) * vy
    body = (along >= -4.0) & (along <= 6.0 - np.abs(across) * 1.5) & (np.abs(across) <= 1.6)
    c.a[body] = (200, 204, 210, 255)
    c.a[body & (across > 0.4)] = (132, 136, 146, 255)
    c.a[body & (along > 3.6)] = (210, 56, 46, 255)
    c.a[body & (np.abs(along - 1.0) < 0.5)] = (60, 62, 70, 255)
    fins = (along >= -4.2) & (along <= -2.6) & (np.abs(across) <= 2.8) & (np.abs(across) > 1.6)
    c.a[fins] = (150, 46, 40, 255)
    c.outline((30, 26, 30))
    # the flame glows: no outline around it
    flen = 4.5 if frame == 0 else 7.0
    flen = flen - 1.5
    t = np.clip((-4.0 - along) / flen, 0, 1)
    flame = (along < -4.0) & (along > -4.0 - flen) & (np.abs(across) < 1.7 * (1 - t) + 0.3)
    flame &= c.a[:, :, 3] == 0
    c.a[flame] = (255, 150, 40, 255)
    core = flame & (np.abs(across) < 0.9 * (1 - t)) & (t < 0.6)
    c.a[core] = (255, 240, 170, 255)
    return c


def shadow_cell():
    c = Cell(14, 7)
    c.ellipse(7, 3.5, 7, 3.5, (26, 26, 32))
    return c


def stickman(direction, frame, pose):
    """32 x 32, white lines on nothing: direction 0 left, 1 up, 2 right, 3 down."""
    c = Cell(32, 32)
    ink = (236, 236, 236)
    cx = 16
    side = direction in (0, 2)
    sgn = -1 if direction == 0 else 1
    # head
    y, x = np.mgrid[0:32, 0:32]
    hd = (x + 0.5 - cx) ** 2 + (y + 0.5 - 6.5) ** 2
    c.a[(hd <= 4.6 ** 2) & (hd >= 3.4 ** 2)] = (*ink, 255)
    if direction == 3:
        c.px(cx - 2, 6, ink)
        c.px(cx + 1, 6, ink)
    elif side:
        c.px(cx + sgn * 2, 6, ink)
    # body
    c.line(cx, 11, cx, 21, ink)
    swing = {0: 4, 1: 0, 2: -4, 3: 0}[frame] if not pose else 2
    if side:
        if swing:
            c.line(cx, 21, cx + swing, 30, ink)
            c.line(cx, 21, cx - swing, 30, ink)
        else:
            # passing: one knee bent forward
            c.line(cx, 21, cx, 30, ink)
            c.line(cx, 21, cx + sgn * 3, 25, ink)
            c.line(cx + sgn * 3, 25, cx + sgn * 1, 29, ink)
        if pose:
            c.line(cx, 14, cx + sgn * 9, 14, ink)
            c.line(cx + sgn * 9, 13, cx + sgn * 14, 13, (170, 170, 180))
            c.line(cx + sgn * 9, 14, cx + sgn * 9, 16, (170, 170, 180))
        elif swing:
            c.line(cx, 14, cx - swing, 20, ink)
            c.line(cx, 14, cx + swing, 20, ink)
        else:
            c.line(cx, 14, cx + sgn * 2, 20, ink)
    else:
        lift = {0: (0, 0), 1: (2, 0), 2: (0, 0), 3: (0, 2)}[frame] if not pose else (0, 0)
        c.line(cx, 21, cx - 4, 30 - lift[0], ink)
        c.line(cx, 21, cx + 4, 30 - lift[1], ink)
        if pose:
            c.line(cx, 14, cx - 3, 18, ink)
            c.line(cx, 14, cx + 3, 18, ink)
            if direction == 3:
                c.line(cx, 18, cx, 24, (170, 170, 180))
            else:
                c.line(cx, 10, cx, 4, (170, 170, 180))
        else:
            c.line(cx, 14, cx - 6, 20 - lift[1], ink)
            c.line(cx, 14, cx + 6, 20 - lift[0], ink)
    return c.outline((70, 70, 80))


def enemy_sheet():
    sheet = gfx.keyed_sheet((208, 200), BLUE)
    for (col, row), ang in DIR8.items():
        gfx.place_cell(sheet, eyeball(ang, col * 7 + row).solid().a, 20 * col, 20 * row, BLUE)
        gfx.place_cell(sheet, ghoul(ang, col + row).solid().a, 20 * col, 40 + 30 * row, BLUE)
        gfx.place_cell(sheet, crawler(ang, col + row).solid(PINHOLE).a, 20 * col, 100 + 20 * row, BLUE)
        gfx.place_cell(sheet, missile(ang, 0).solid().a, 20 * col, 140 + 20 * row, BLUE)
        gfx.place_cell(sheet, missile(ang, 1).solid().a, 80 + 20 * col, 160 + 20 * row, BLUE)
    gfx.place_cell(sheet, shadow_cell().a, 0, 180, BLUE)
    for row in range(5):
        for col in range(4):
            cell = stickman(col, row if row < 4 else 0, row == 4).solid(PINHOLE)
            gfx.place_cell(sheet, cell.a, 80 + 32 * col, 32 * row, BLUE)
    return finish(sheet, BLUE)


# -- the item sheet -----------------------------------------------------------------------------


def glow_label(text, w, h):
    """White lettering with a cold glow, on black (copied without key)."""
    big = Image.new("RGB", (w, h), (0, 0, 0))
    f = gfx.font(gfx.SANS_BOLD, 17)
    d = ImageDraw.Draw(big)
    tw = f.getlength(text)
    tx, ty = (w - tw) / 2, (h - 20) / 2 - 1
    d.text((tx, ty), text, font=f, fill=(120, 200, 255))
    glow = big.filter(ImageFilter.GaussianBlur(3.0))
    arr = gfx.to_array(glow) * 1.6
    top = Image.new("RGB", (w, h), (0, 0, 0))
    ImageDraw.Draw(top).text((tx, ty), text, font=f, fill=(255, 255, 255))
    arr = np.maximum(arr, gfx.to_array(top))
    # a thin bar under the word
    y = int(ty + 21)
    arr[y:y + 1, int(tx):int(tx + tw)] = np.maximum(arr[y:y + 1, int(tx):int(tx + tw)], (90, 170, 230))
    return gfx.clamp8(arr)


def gauge(full):
    """The health gauge: a dark panel with a bar along its bottom; the window prints the number at
    (16, 10) of it, above the bar."""
    c = np.zeros((30, 100, 3), np.float32)
    c[:, :] = (28, 30, 36)
    c[0, :] = c[-1, :] = (90, 96, 110)
    c[:, 0] = c[:, -1] = (90, 96, 110)
    c[1, 1:-1] = (60, 64, 74)
    f = gfx.font(gfx.SANS_BOLD, 9)
    img = gfx.to_image(c)
    ImageDraw.Draw(img).text((66, 3), "LIFE", font=f, fill=(150, 160, 176))
    c = gfx.to_array(img)
    # the bar keeps below the printed number
    c[23:28, 3:97] = (14, 14, 18)
    if full:
        x = np.arange(94)
        t = x / 93.0
        col = np.stack([40 + 200 * (1 - t) * 0 + 60 * t, 210 - 20 * t, 120 - 40 * t], 1)
        bar = np.repeat(col[None, :, :], 5, 0)
        bar[0] *= 1.25
        bar[-1] *= 0.7
        bar[:, ::6] *= 0.75
        c[23:28, 3:97] = bar
    return gfx.clamp8(c)


def spark(frame):
    c = Cell(32, 32)
    cx = cy = 15.5
    y, x = np.mgrid[0:32, 0:32]
    dx, dy = x + 0.5 - cx - 0.5, y + 0.5 - cy - 0.5
    d = np.sqrt(dx * dx + dy * dy)
    a = np.arctan2(dy, dx)
    if frame == 0:
        rays = 9 + 5 * np.cos(a * 4) ** 8
        m = d < rays
        c.a[m] = (255, 200, 60, 255)
        c.a[d < rays * 0.6] = (255, 240, 160, 255)
        c.a[d < 3.5] = (255, 255, 240, 255)
    else:
        ring = (d > 8) & (d < 12 + 2 * np.cos(a * 5))
        c.a[ring] = (230, 90, 40, 255)
        c.a[(d > 9) & (d < 10.5)] = (255, 190, 80, 255)
        for k in range(8):
            t = k / 8 * math.tau + 0.3
            for s in (13, 14):
                c.px(cx + math.cos(t) * s, cy + math.sin(t) * s, (255, 220, 120))
        c.a[(d < 3)] = (160, 40, 30, 255)
    return c


def icon_firstaid():
    c = Cell(20, 20)
    c.rect(2, 5, 18, 18, (236, 236, 232), None, (180, 180, 176))
    c.rect(2, 16, 18, 18, (196, 196, 192))
    c.rect(7, 2, 13, 5, (150, 150, 146))
    c.rect(8, 3, 12, 5, (40, 40, 44))
    c.rect(8, 8, 12, 16, (210, 36, 36))
    c.rect(6, 10, 14, 14, (210, 36, 36))
    c.rect(8, 9, 9, 15, (240, 90, 80))
    return c.outline((40, 24, 24))


def icon_ammo():
    c = Cell(20, 20)
    c.rect(2, 9, 18, 18, (84, 96, 64), (110, 124, 84), (60, 70, 46))
    c.rect(3, 11, 17, 13, (60, 70, 46))
    for i, x in enumerate(range(4, 16, 4)):
        c.rect(x, 3 + (i % 2), x + 3, 10, (214, 176, 70), (240, 210, 110), (160, 126, 40))
        c.rect(x, 2 + (i % 2), x + 3, 4 + (i % 2), (176, 120, 70))
    c.rect(6, 14, 14, 16, (200, 190, 120))
    return c.outline((30, 30, 24))


def icon_oldcard():
    """The old card key: rows 0 and 16..19 stay clear (the menus stretch this cell as a cursor)."""
    c = Cell(20, 20)
    c.rect(2, 3, 18, 14, (200, 176, 112), (226, 204, 140), (160, 136, 80))
    c.rect(2, 5, 18, 7, (46, 40, 34))
    c.rect(4, 9, 9, 12, (150, 120, 60))
    c.rect(4, 9, 6, 10, (230, 200, 110))
    c.rect(11, 9, 16, 10, (120, 100, 60))
    c.rect(11, 11, 15, 12, (120, 100, 60))
    c.px(16, 12, (120, 80, 50))
    c.px(14, 4, (150, 110, 70))
    c.outline((50, 36, 20))
    c.a[0] = 0
    c.a[16:] = 0
    return c


def table_cell():
    """The TABLE fixture: a steel examination table in three-quarter view, 68 x 60."""
    c = Cell(68, 60)
    steel, steel_l, steel_d = (168, 176, 182), (206, 212, 216), (110, 118, 126)
    # legs and the shelf between them
    for lx in (6, 58):
        c.rect(lx, 30, lx + 4, 57, steel_d, steel_l)
        c.rect(lx - 1, 55, lx + 5, 58, (70, 74, 80))
    c.rect(10, 44, 58, 47, steel_d, steel_l)
    c.rect(14, 40, 24, 44, (230, 230, 226))
    c.rect(40, 41, 50, 44, (90, 130, 170))
    # top surface and front edge
    c.rect(2, 6, 66, 28, steel, steel_l, steel_d)
    c.rect(2, 26, 66, 32, steel_d)
    c.rect(3, 7, 65, 8, steel_l)
    # a sheet with a stain and some instruments
    c.rect(8, 9, 46, 25, (210, 222, 220))
    c.rect(8, 23, 46, 25, (170, 186, 184))
    c.ellipse(30, 16, 7, 4, (150, 30, 34))
    c.ellipse(32, 15, 3, 2, (180, 50, 50))
    c.rect(50, 12, 62, 14, (220, 224, 230))
    c.rect(50, 17, 60, 18, (220, 224, 230))
    c.rect(52, 20, 62, 24, (130, 136, 150))
    c.outline()
    c.a[59] = 0  # shared with the icons' first row
    return c.a


def message_strip():
    """The 300 x 30 strip behind messages (also stretched into the terminal's choice box)."""
    y = np.arange(30)[:, None]
    base = np.array([16, 22, 34], np.float32)
    col = base[None, None, :] + (np.clip(1 - y / 30, 0, 1) * 18)[:, :, None]
    arr = np.repeat(col, 300, 1)
    arr[0, :] = (120, 150, 190)
    arr[1, :] = (60, 80, 110)
    arr[-1, :] = (50, 60, 80)
    arr[:, 0] = arr[:, -1] = (80, 100, 130)
    arr[2:-1, 3:5] = (90, 140, 200)
    return gfx.clamp8(arr)


def zone_marker():
    """14 x 36: a downward target bracket, hollow so the double shows through."""
    c = Cell(14, 36)
    hot, mid = (255, 80, 60), (255, 190, 90)
    # arrow head at the top
    for i in range(6):
        c.rect(1 + i, i, 13 - i, i + 1, hot if i < 5 else mid)
    # brackets down the sides
    c.rect(0, 8, 2, 36, hot)
    c.rect(12, 8, 14, 36, hot)
    c.rect(0, 8, 5, 10, hot)
    c.rect(9, 8, 14, 10, hot)
    c.rect(0, 34, 5, 36, hot)
    c.rect(9, 34, 14, 36, hot)
    for y in (16, 22, 28):
        c.rect(5, y, 9, y + 1, mid)
    return c


def item_sheet():
    sheet = np.zeros((137, 320, 3), np.uint8)
    sheet[0:30, 0:151] = glow_label("Game start", 151, 30)
    sheet[30:67, 0:151] = glow_label("Ranking", 151, 37)
    sheet[70:100, 0:151] = glow_label("Exit", 151, 30)
    sheet[0:30, 152:252] = gauge(False)
    sheet[30:60, 152:252] = gauge(True)
    for i in range(2):
        gfx.place_cell(sheet, spark(i).a, 152 + 32 * i, 60, BLACK)
    gfx.place_cell(sheet, table_cell(), 252, 0, BLACK)
    for x, cell in ((248, icon_firstaid()), (268, icon_ammo()), (288, icon_oldcard())):
        m = cell.a[:, :, 3] > 0
        region = sheet[59:79, x:x + 20]
        region[m] = cell.a[:, :, :3][m]
    sheet[107:137, 0:300] = message_strip()
    gfx.place_cell(sheet, zone_marker().a, 300, 100, BLACK)
    # The cells copied without key (labels, gauges, strip) keep their own blacks; everything keyed
    # must not hold the key inside.
    keyed = np.zeros(sheet.shape[:2], bool)
    keyed[60:92, 152:216] = True
    keyed[0:79, 248:320] = True
    keyed[100:136, 300:314] = True
    fixed = gfx.avoid_key(sheet, BLACK)
    opaque = np.zeros(sheet.shape[:2], bool)
    for cell, (x, y) in ((spark(0), (152, 60)), (spark(1), (184, 60)), (zone_marker(), (300, 100))):
        opaque[y:y + cell.h, x:x + cell.w] = cell.a[:, :, 3] > 0
    tc = table_cell()
    opaque[0:60, 252:320] |= tc[:, :, 3] > 0
    for x, cell in ((248, icon_firstaid()), (268, icon_ammo()), (288, icon_oldcard())):
        opaque[59:79, x:x + 20] |= cell.a[:, :, 3] > 0
    sheet[keyed & opaque] = fixed[keyed & opaque]
    return Image.fromarray(sheet, "RGB")


def finish(sheet, key):
    """Keeps the key colour only where nothing was drawn."""
    drawn = np.any(sheet != np.array(key, np.uint8), axis=2)
    fixed = gfx.avoid_key(sheet, key)
    sheet[drawn] = fixed[drawn]
    sheet[0, 0] = key
    return Image.fromarray(sheet, "RGB")


def window_icon():
    """32 x 32: the eye of the facility."""
    c = Cell(32, 32)
    c.ellipse(16, 16, 15.5, 15.5, (30, 40, 52))
    c.ellipse(16, 16, 14, 14, (18, 24, 32))
    big = eyeball(270, 3).a
    img = Image.fromarray(big, "RGBA").resize((30, 30), Image.NEAREST)
    ic = np.asarray(img)
    m = ic[:, :, 3] > 0
    c.a[1:31, 1:31][m] = ic[m]
    return Image.fromarray(c.a, "RGBA")

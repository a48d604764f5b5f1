"""Draws the room pictures from the room data.

Everything the player bumps into is drawn where its wall rectangle is: low furniture fills its
footprint (top face, then front face), tall machines stand against the back wall and rise over
it, doors sit where their polygons are, and desks are drawn where the game copies them back over
the sprites. A room is drawn flat first, then lit, graded and grained.
"""

import math

import numpy as np
from PIL import Image

import gfx
from gfx import Pen, mix, shade

THEMES = {
    # floor colour, floor pattern, tile size, wall colour, wall pattern, light tint, ambient
    "dock": ((96, 96, 92), "slabs", 40, (78, 84, 90), "corrugated", (1.0, 0.98, 0.9), 0.68),
    "atrium": ((118, 116, 112), "marble", 16, (92, 98, 104), "windows", (0.92, 1.0, 1.05), 0.68),
    "corridor": ((128, 134, 134), "tiles", 20, (150, 156, 156), "panels", (0.92, 1.0, 1.0), 0.66),
    "corridor2": ((112, 120, 128), "tiles", 20, (132, 140, 148), "panels", (0.9, 0.98, 1.06), 0.62),
    "office": ((74, 80, 98), "carpet", 0, (146, 138, 122), "wood", (1.0, 0.97, 0.9), 0.68),
    "security": ((62, 68, 74), "tiles", 24, (92, 100, 108), "metal", (0.9, 1.0, 1.05), 0.64),
    "lab": ((168, 176, 178), "tiles", 16, (176, 184, 186), "tiles", (0.9, 1.02, 1.04), 0.62),
    "fuel": ((84, 88, 82), "grate", 12, (98, 100, 90), "metal", (1.04, 1.0, 0.86), 0.62),
    "power": ((88, 92, 98), "plates", 30, (84, 90, 98), "metal", (1.0, 0.96, 0.88), 0.64),
    "vault": ((56, 62, 74), "marble", 24, (70, 78, 92), "metal", (0.86, 0.96, 1.1), 0.64),
    "director": ((96, 62, 48), "wood", 0, (120, 96, 76), "wood", (1.04, 0.96, 0.86), 0.66),
    "gate": ((52, 52, 58), "marble", 30, (70, 66, 70), "concrete", (1.1, 0.9, 0.88), 0.58),
    "mirror": ((34, 36, 44), "marble", 20, (48, 50, 60), "concrete", (0.92, 0.96, 1.1), 0.62),
    "clinic": ((150, 170, 162), "tiles", 18, (170, 184, 178), "tiles", (0.94, 1.02, 1.0), 0.66),
    "storage": ((92, 90, 84), "slabs", 30, (90, 88, 80), "concrete", (1.02, 0.98, 0.9), 0.62),
    "pens": ((98, 96, 86), "dirty", 20, (96, 98, 90), "tiles", (0.98, 1.02, 0.86), 0.56),
}

OUTLINE = (22, 22, 26)
GREEN_LAMP = (90, 230, 120)
RED_LAMP = (235, 70, 60)
AMBER = (230, 170, 60)


# -- floors and walls ---------------------------------------------------------------------------


def floor_layer(theme, seed, top):
    base, pattern, tile, *_ = THEMES[theme]
    w, h = 300, 200
    img = np.zeros((h, w, 3), np.float32) + np.array(base, np.float32)
    r = gfx.rng(seed)
    y, x = np.mgrid[0:h, 0:w]
    dirt = gfx.fbm(w, h, seed, (40, 20, 10, 5))
    if pattern in ("tiles", "dirty"):
        jitter = r.normal(0, 5, (h // tile + 2, w // tile + 2))
        img += jitter[y // tile, x // tile][:, :, None]
        grout = ((x % tile) == 0) | (((y - top) % tile) == 0)
        img[grout] *= 0.72
        hi = ((x % tile) == 1) | (((y - top) % tile) == 1)
        img[hi & ~grout] *= 1.08
    elif pattern == "slabs":
        jitter = r.normal(0, 6, (h // tile + 2, w // tile + 2))
        img += jitter[y // tile, (x + (y // tile % 2) * tile // 2) // tile][:, :, None]
        seam = ((y - top) % tile == 0) | ((x + ((y - top) // tile % 2) * tile // 2) % tile == 0)
        img[seam] *= 0.8
    elif pattern == "marble":
        vein = gfx.fbm(w, h, seed + 5, (30, 14, 7, 3))
        streak = np.abs(np.sin((x * 0.05 + y * 0.03 + vein * 9.0)))
        img *= (0.9 + 0.16 * streak)[:, :, None]
        grout = (((x % (tile * 2)) == 0) | (((y - top) % (tile * 2)) == 0))
        img[grout] *= 0.82
        check = ((x // (tile * 2) + (y - top) // (tile * 2)) % 2 == 0)
        img[check] *= 1.05
    elif pattern == "carpet":
        fib = r.normal(0, 6, (h, w))
        img += fib[:, :, None]
        img *= (0.96 + 0.06 * ((x + y) % 4 == 0))[:, :, None]
    elif pattern == "grate":
        bar = ((x % tile) < 2) | (((y - top) % tile) < 2)
        img[~bar] *= 0.55
        img[bar] *= 1.1
    elif pattern == "plates":
        seam = ((x % tile) == 0) | (((y - top) % tile) == 0)
        img[seam] *= 0.7
        rivet = ((x % tile) in (3,)) if False else (((x % tile) == 4) & (((y - top) % tile) == 4))
        rivet |= (((x % tile) == tile - 4) & (((y - top) % tile) == tile - 4))
        img[rivet] *= 1.35
        tread = (((x + y) % 6) == 0) & ~seam
        img[tread] *= 1.06
    elif pattern == "wood":
        plank = (y - top) // 10
        offs = r.integers(0, 60, 40)
        img += r.normal(0, 5, 40)[plank % 40][:, :, None]
        seam = ((y - top) % 10 == 0) | (((x + offs[plank % 40]) % 60) == 0)
        img[seam] *= 0.7
        grainline = np.sin(x * 0.6 + plank * 3.1) > 0.92
        img[grainline] *= 0.93
    img *= (0.86 + 0.2 * dirt)[:, :, None]
    if pattern == "dirty":
        stain = gfx.fbm(w, h, seed + 9, (24, 12, 6)) > 0.62
        img[stain] = img[stain] * np.array([0.82, 0.8, 0.62])
    return img


def back_wall(pen, theme, top, seed):
    _base, _p, _t, wall, pattern, *_ = THEMES[theme]
    r = gfx.rng(seed + 3)
    pen.rect(0, 0, 300, top, wall)
    if pattern == "panels":
        for x in range(0, 300, 30):
            pen.vline(x, 4, top - 4, shade(wall, 0.78))
            pen.vline(x + 1, 4, top - 4, shade(wall, 1.08))
        pen.rect(0, top - 16, 300, top - 12, shade(wall, 0.7))
        pen.rect(0, top - 15, 300, top - 13, (70, 140, 120) if theme == "corridor" else (70, 110, 150))
    elif pattern == "corrugated":
        for x in range(0, 300):
            k = 0.86 + 0.14 * math.sin(x * 0.9)
            pen.vline(x, 4, top - 4, shade(wall, k))
        pen.rect(0, 14, 300, 16, shade(wall, 0.6))
    elif pattern == "tiles":
        for y in range(4, top - 4, 8):
            pen.hline(0, 300, y, shade(wall, 0.84))
        for y in range(4, top - 4, 8):
            off = 4 if (y // 8) % 2 else 0
            for x in range(off, 300, 8):
                pen.vline(x, y, y + 8, shade(wall, 0.88))
    elif pattern == "wood":
        for x in range(0, 300, 12):
            pen.rect(x, 4, x + 12, top - 4, shade(wall, 0.92 + 0.1 * r.random()))
            pen.vline(x, 4, top - 4, shade(wall, 0.7))
        pen.rect(0, top - 14, 300, top - 11, shade(wall, 0.62))
    elif pattern == "metal":
        for x in range(0, 300, 40):
            pen.rect(x + 1, 6, x + 39, top - 6, shade(wall, 1.04))
            pen.rect(x + 1, 6, x + 39, top - 6, outline=shade(wall, 0.72))
            for ry in (9, top - 9):
                pen.rect(x + 4, ry, x + 5, ry + 1, shade(wall, 1.3))
                pen.rect(x + 35, ry, x + 36, ry + 1, shade(wall, 1.3))
    elif pattern == "concrete":
        n = gfx.fbm(300, top, seed + 11, (20, 10, 5))
        arr = np.asarray(pen.img).astype(np.float32)
        arr[:top] = np.array(wall, np.float32) * (0.85 + 0.3 * n)[:, :, None]
        for x in range(0, 300, 50):
            arr[4:top - 4, x] *= 0.75
        pen.img.paste(gfx.to_image(arr).crop((0, 0, 300, top)), (0, 0))
    elif pattern == "windows":
        for x in range(10, 290, 40):
            pen.rect(x, 4, x + 30, top - 6, (40, 56, 70))
            pen.rect(x + 2, 6, x + 28, top - 8, (60, 84, 104))
            pen.vline(x + 15, 6, top - 8, (40, 56, 70))
            pen.rect(x, 4, x + 30, top - 6, outline=(30, 34, 40))
    pen.rect(0, 0, 300, 4, shade(wall, 0.35))
    pen.rect(0, top - 4, 300, top, shade(wall, 0.55))
    pen.hline(0, 300, top - 4, shade(wall, 0.8))


def side_walls(pen, theme, top, half):
    wall = THEMES[theme][3]
    s = 4 if half else 8
    for x0 in (0, 300 - s):
        pen.rect(x0, top - 4, x0 + s, 200, shade(wall, 0.42))
        edge = x0 + s - 1 if x0 == 0 else x0
        pen.vline(edge, top - 4, 200, shade(wall, 0.7))
    pen.rect(0, 197, 300, 200, shade(wall, 0.35))


# -- furniture ----------------------------------------------------------------------------------


def shadow(arr, x0, y0, x1, y1, k=0.6):
    arr[y1:min(y1 + 5, 200), x0 + 3:min(x1 + 4, 300)] *= k
    arr[y0 + 4:min(y1 + 5, 200), x1:min(x1 + 4, 300)] *= k


def draw_block(pen, style, x0, y0, x1, y1, top, seed):
    r = gfx.rng(seed)
    w, h = x1 - x0, y1 - y0
    if style in ("back", "side", "deskfoot", "tablefoot"):
        return
    if style == "crate":
        pen.block(x0, y0, x1, y1, (150, 118, 72), (118, 88, 52), 12, OUTLINE, (176, 142, 94))
        for x in range(x0 + 6, x1 - 3, 8):
            pen.vline(x, y0 + 2, y1 - 13, (124, 94, 58))
        pen.line([(x0 + 2, y1 - 11), (x1 - 3, y1 - 2)], (96, 70, 40))
        pen.line([(x0 + 2, y1 - 2), (x1 - 3, y1 - 11)], (96, 70, 40))
    elif style == "crates":
        cw = max(20, w // max(1, round(w / 30)))
        for i, cx in enumerate(range(x0, x1, cw)):
            cx1 = min(cx + cw, x1)
            lift = 10 if (i % 2 == 0 and y0 == top) else 0
            col = [(150, 118, 72), (126, 132, 96), (110, 118, 130)][(i + seed) % 3]
            pen.block(cx, y0 - lift, cx1, y1, col, shade(col, 0.76), 14, OUTLINE, shade(col, 1.18))
            pen.line([(cx + 3, y1 - 12), (cx1 - 4, y1 - 2)], shade(col, 0.6))
            pen.line([(cx + 3, y1 - 2), (cx1 - 4, y1 - 12)], shade(col, 0.6))
            pen.rect(cx + 4, y0 - lift + 4, cx1 - 4, y0 - lift + 8, shade(col, 0.86))
    elif style == "pillar":
        col = (138, 140, 146)
        pen.rect(x0, y0 - 2 * h, x1, y1, shade(col, 0.9))
        pen.rect(x0 + 1, y0 - 2 * h, x0 + 3, y1, shade(col, 1.15))
        pen.rect(x1 - 3, y0 - 2 * h, x1, y1, shade(col, 0.7))
        pen.rect(x0 - 1, y1 - 3, x1 + 1, y1, shade(col, 0.6))
        pen.rect(x0, y0 - 2 * h, x1, y1, outline=OUTLINE)
    elif style == "planter":
        pen.block(x0, y0 + 4, x1, y1, (120, 104, 84), (92, 78, 62), 8, OUTLINE, (150, 132, 108))
        cx = (x0 + x1) // 2
        for i in range(9):
            a = i / 9 * math.tau
            lx, ly = cx + math.cos(a) * (w / 2 - 1), y0 + 2 + math.sin(a) * 5
            pen.ellipse(lx - 4, ly - 4, lx + 4, ly + 3, shade((60, 110, 60), 0.8 + 0.3 * (i % 2)))
        pen.ellipse(cx - 5, y0 - 4, cx + 5, y0 + 5, (80, 140, 76))
    elif style == "bench":
        pen.block(x0, y0, x1, y1, (112, 120, 132), (80, 86, 96), 6, OUTLINE, (150, 158, 170))
        for x in range(x0 + 4, x1 - 2, 6):
            pen.vline(x, y0 + 1, y1 - 7, (96, 104, 116))
    elif style == "bigtank":
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        rx, ry = w / 2 + 4, h / 2 + 4
        pen.ellipse(x0 - 6, y0 - 2, x1 + 6, y1 + 8, (40, 46, 50))
        pen.rect(x0 - 2, y0 - 34, x1 + 2, y1 - 4, (60, 120, 110))
        for i in range(8):
            k = 0.7 + 0.5 * math.sin(i / 7 * math.pi)
            pen.rect(x0 - 2 + i * (w + 4) // 8, y0 - 34, x0 - 2 + (i + 1) * (w + 4) // 8, y1 - 4,
                     shade((58, 132, 120), k))
        pen.ellipse(x0 - 2, y0 - 42, x1 + 2, y0 - 26, (150, 170, 170))
        pen.ellipse(x0 + 2, y0 - 40, x1 - 2, y0 - 28, (90, 150, 140))
        # something inside
        pen.ellipse(cx - 9, cy - 40, cx + 9, cy - 20, (70, 60, 64))
        pen.rect(cx - 6, cy - 22, cx + 6, cy + 2, (70, 60, 64))
        pen.line([(cx - 6, cy - 14), (cx - 14, cy - 2)], (70, 60, 64), 2)
        pen.line([(cx + 6, cy - 14), (cx + 12, cy - 26)], (70, 60, 64), 2)
        for _ in range(14):
            bx, by = r.integers(x0, x1), r.integers(y0 - 30, y1 - 8)
            pen.rect(bx, by, bx + 1, by + 1, (170, 230, 220))
        pen.ellipse(x0 - 4, y1 - 10, x1 + 4, y1 + 4, (70, 76, 82))
        pen.ellipse(x0 - 4, y1 - 10, x1 + 4, y1 + 4, outline=OUTLINE)
        pen.rect(x0 - 2, y0 - 34, x1 + 2, y1 - 4, outline=(34, 60, 60))
        pen.vline(x0 + 6, y0 - 30, y1 - 8, (170, 220, 210))
    elif style == "officetable":
        pen.block(x0, y0, x1, y1, (150, 126, 96), (104, 84, 60), 8, OUTLINE, (176, 150, 118))
        pen.rect(x0 + 8, y0 + 5, x0 + 22, y0 + 12, (222, 222, 214))
        pen.rect(x1 - 30, y0 + 8, x1 - 16, y0 + 16, (214, 214, 206))
        pen.rect(x0 + 40, y0 + 4, x0 + 46, y0 + 9, (60, 70, 90))
    elif style == "copier":
        pen.rect(x0, y0 - 16, x1, y1, (170, 172, 168))
        pen.rect(x0, y0 - 16, x1, y0 - 8, (196, 198, 194))
        pen.rect(x0 + 4, y0 - 2, x1 - 4, y0 + 4, (110, 112, 110))
        pen.rect(x0 + 6, y1 - 10, x1 - 6, y1 - 4, (130, 132, 128))
        pen.rect(x1 - 12, y0 - 14, x1 - 6, y0 - 11, (80, 200, 100))
        pen.rect(x0, y0 - 16, x1, y1, outline=OUTLINE)
    elif style == "console":
        pen.rect(x0, y0 - 26, x1, y0 + 4, (54, 60, 68))
        for i, sx in enumerate(range(x0 + 4, x1 - 18, 26)):
            pen.rect(sx, y0 - 22, sx + 22, y0 - 6, (20, 24, 28))
            pen.rect(sx + 2, y0 - 20, sx + 20, y0 - 8, [(40, 90, 70), (50, 80, 110), (40, 90, 70)][i % 3])
            for ly in range(y0 - 18, y0 - 9, 3):
                pen.hline(sx + 4, sx + 4 + int(r.integers(6, 15)), ly, (120, 220, 160))
        pen.block(x0, y0 + 4, x1, y1, (92, 100, 110), (64, 70, 78), 8, OUTLINE, (120, 128, 138))
        for bx in range(x0 + 6, x1 - 6, 7):
            pen.rect(bx, y0 + 7, bx + 4, y0 + 10, [(200, 60, 50), (60, 180, 90), (210, 180, 60)][bx % 3])
        pen.rect(x0, y0 - 26, x1, y0 + 4, outline=OUTLINE)
    elif style == "lockers":
        for i, lx in enumerate(range(x0, x1, 14)):
            col = (86, 110, 130)
            pen.rect(lx, y0 - 24, min(lx + 14, x1), y1, col)
            pen.rect(lx, y0 - 24, min(lx + 14, x1), y1, outline=OUTLINE)
            for sy in range(y0 - 20, y0 - 12, 2):
                pen.hline(lx + 3, lx + 10, sy, shade(col, 0.7))
            pen.rect(lx + 10, y0 - 4, lx + 12, y0, (190, 190, 180))
    elif style == "labbench":
        pen.block(x0, y0, x1, y1, (196, 204, 206), (120, 132, 140), 8, OUTLINE, (230, 236, 236))
        pen.rect(x0 + 6, y0 + 3, x0 + 10, y0 + 9, (120, 190, 210))
        pen.rect(x0 + 12, y0 + 5, x0 + 15, y0 + 9, (190, 90, 120))
        pen.ellipse(x0 + 24, y0 + 2, x0 + 32, y0 + 10, (80, 84, 92))
        pen.rect(x0 + 27, y0 + 2, x0 + 29, y0 - 4 if y0 > 6 else y0, (60, 64, 70))
        pen.rect(x1 - 24, y0 + 3, x1 - 10, y0 + 10, (60, 66, 72))
        pen.rect(x1 - 22, y0 + 4, x1 - 12, y0 + 8, (90, 200, 150))
        for hx in range(x0 + 4, x1 - 4, 12):
            pen.rect(hx, y1 - 6, hx + 6, y1 - 4, (160, 170, 176))
    elif style == "fuelrack":
        pen.rect(x0, y0 - 30, x1, y1, (72, 74, 66))
        for sy in (y0 - 26, y0 - 4):
            pen.rect(x0, sy + 16, x1, sy + 19, (120, 118, 100))
            for cx in range(x0 + 4, x1 - 10, 14):
                pen.rect(cx, sy, cx + 10, sy + 16, (206, 172, 48))
                pen.rect(cx, sy + 3, cx + 10, sy + 5, (40, 40, 36))
                pen.rect(cx + 3, sy + 7, cx + 7, sy + 11, (40, 40, 36))
                pen.rect(cx, sy, cx + 10, sy + 16, outline=(90, 70, 20))
        pen.rect(x0, y0 - 30, x1, y1, outline=OUTLINE)
    elif style == "locker":
        pen.rect(x0, y0 - 28, x1, y1, (120, 124, 112))
        pen.rect(x0 + 3, y0 - 25, x1 - 3, y1 - 3, (100, 104, 94))
        pen.rect(x0 + 8, y0 - 4, x1 - 8, y0 + 10, (30, 34, 36))
        pen.rect(x0 + 10, y0 - 2, x1 - 10, y0 + 4, (60, 200, 110))
        for i in range(3):
            pen.rect(x0 + 10 + i * 6, y0 + 6, x0 + 14 + i * 6, y0 + 8, (160, 160, 150))
        pen.rect(x0 + 6, y0 - 22, x1 - 6, y0 - 16, (210, 180, 50))
        pen.rect(x0, y0 - 28, x1, y1, outline=OUTLINE)
    elif style == "drums":
        for dx in range(x0, x1 - 14, 17):
            pen.rect(dx, y0 + 4, dx + 16, y1, (170, 140, 40))
            pen.ellipse(dx, y0, dx + 16, y0 + 9, (196, 166, 60))
            pen.ellipse(dx + 5, y0 + 2, dx + 11, y0 + 6, (120, 96, 30))
            pen.hline(dx, dx + 16, y0 + 14, (120, 96, 30))
            pen.hline(dx, dx + 16, y1 - 5, (120, 96, 30))
            pen.rect(dx + 4, y0 + 16, dx + 12, y0 + 22, (40, 40, 36))
            pen.rect(dx, y0 + 4, dx + 16, y1, outline=OUTLINE)
    elif style == "generator":
        pen.rect(x0, y0 - 30, x1, y1, (76, 86, 94))
        pen.rect(x0, y1 - 18, x1, y1, (58, 64, 72))
        pen.rect(x0 + 6, y0 - 24, x1 - 6, y1 - 26, (92, 104, 112))
        for i in range(5):
            pen.rect(x0 + 10 + i * 14, y0 - 18, x0 + 18 + i * 14, y1 - 32, (60, 68, 76))
        pen.ellipse(x0 + 18, y1 - 42, x0 + 46, y1 - 20, (50, 54, 60))
        pen.ellipse(x0 + 22, y1 - 38, x0 + 42, y1 - 24, (150, 60, 40))
        pen.rect(x1 - 26, y1 - 40, x1 - 10, y1 - 24, (30, 34, 36))
        pen.rect(x1 - 24, y1 - 38, x1 - 12, y1 - 34, (200, 60, 50))
        pen.rect(x0 + 4, y1 - 12, x1 - 4, y1 - 8, (200, 170, 50))
        for sx in range(x0 + 4, x1 - 4, 8):
            pen.rect(sx, y1 - 12, sx + 4, y1 - 8, (40, 40, 36))
        pen.rect(x0, y0 - 30, x1, y1, outline=OUTLINE)
    elif style == "kiosk":
        pen.rect(x0, y0 - 30, x1, y1, (96, 104, 116))
        pen.rect(x0 + 4, y0 - 26, x1 - 4, y0 - 6, (16, 18, 22))
        pen.rect(x0 + 6, y0 - 24, x1 - 6, y0 - 8, (26, 30, 34))
        pen.rect(x0 + 8, y0 + 2, x1 - 8, y0 + 6, (20, 20, 24))
        pen.rect(x0 + 4, y1 - 8, x1 - 4, y1 - 4, (150, 130, 50))
        pen.rect(x0, y0 - 30, x1, y1, outline=OUTLINE)
    elif style == "terminal":
        pen.rect(x0, y0 - 20, x1, y1, (70, 78, 92))
        pen.rect(x0 + 4, y0 - 16, x1 - 4, y0 + 2, (18, 22, 28))
        pen.rect(x0 + 6, y0 - 14, x1 - 6, y0, (40, 70, 110))
        for ly in range(y0 - 12, y0 - 1, 3):
            pen.hline(x0 + 8, x0 + 8 + int(r.integers(8, w - 14)), ly, (140, 200, 255))
        pen.rect(x0 + 4, y0 + 6, x1 - 4, y1 - 4, (50, 56, 66))
        pen.rect(x0, y0 - 20, x1, y1, outline=OUTLINE)
    elif style == "coldtank":
        pen.ellipse(x0 - 2, y1 - 10, x1 + 2, y1 + 4, (40, 44, 52))
        pen.rect(x0, y0 - 10, x1, y1 - 3, (150, 176, 200))
        for i in range(6):
            pen.rect(x0 + i * w // 6, y0 - 10, x0 + (i + 1) * w // 6, y1 - 3,
                     shade((140, 170, 200), 0.7 + 0.5 * math.sin(i / 5 * math.pi)))
        pen.ellipse(x0, y0 - 16, x1, y0 - 4, (200, 220, 236))
        pen.ellipse(x0 + 6, y0 - 13, x1 - 6, y0 - 7, (120, 150, 180))
        pen.rect(x0 + 6, y0 + 6, x1 - 6, y0 + 12, (40, 50, 70))
        pen.rect(x0 + 8, y0 + 8, x0 + 14, y0 + 10, (120, 220, 255))
        pen.rect(x0, y0 - 10, x1, y1 - 3, outline=OUTLINE)
    elif style == "sofa":
        pen.rect(x0, y0, x1, y1, (120, 40, 40))
        pen.rect(x0, y0, x0 + 10, y1, (96, 30, 30))
        pen.rect(x0 + 12, y0 + 4, x1 - 4, y0 + (y1 - y0) // 2 - 1, (140, 52, 50))
        pen.rect(x0 + 12, y0 + (y1 - y0) // 2 + 1, x1 - 4, y1 - 4, (140, 52, 50))
        pen.rect(x0, y1 - 4, x1, y1, (70, 24, 24))
        pen.rect(x0, y0, x1, y1, outline=OUTLINE)
    elif style == "glass":
        pen.rect(x0, y0, x1, y1, (70, 90, 120))
        pen.rect(x0, y0, x1, y0 + 3, (150, 200, 255))
        pen.rect(x0, y1 - 3, x1, y1, (40, 50, 70))
        for x in range(x0, x1, 24):
            pen.rect(x, y0, x + 2, y1, (190, 220, 255))
        for x in range(x0 + 7, x1, 41):
            pen.line([(x, y0 + 4), (x + 6, y1 - 5)], (200, 230, 255))
    elif style == "bed":
        pen.rect(x0, y0, x1, y1, (196, 204, 206))
        pen.rect(x0, y0, x1, y0 + 10, (226, 230, 230))
        pen.rect(x0 + 4, y0 + 2, x0 + 18, y0 + 9, (240, 240, 236))
        pen.rect(x0, y0 + 14, x1, y1 - 4, (130, 170, 180))
        pen.rect(x0, y1 - 4, x1, y1, (90, 96, 100))
        pen.line([(x0 + 6, y0 + 20), (x1 - 8, y0 + 30)], (150, 60, 60))
        pen.rect(x0, y0, x1, y1, outline=OUTLINE)
    elif style == "medshelf":
        pen.rect(x0, y0 - 26, x1, y1, (210, 214, 210))
        for sy in (y0 - 22, y0 - 10, y0 + 2):
            pen.rect(x0 + 2, sy + 8, x1 - 2, sy + 10, (150, 156, 150))
            for bx in range(x0 + 4, x1 - 6, 7):
                if r.random() < 0.55:
                    pen.rect(bx, sy + 2, bx + 4, sy + 8, [(200, 80, 70), (230, 230, 230), (90, 140, 200)][bx % 3])
        pen.rect(x0 + 30, y1 - 2, x0 + 38, y1 + 4, (230, 230, 230))
        pen.rect(x0, y0 - 26, x1, y1, outline=OUTLINE)
    elif style == "shelf":
        pen.rect(x0, y0 - 18, x1, y1, (86, 84, 78))
        for sy in (y0 - 14, y0 - 2):
            pen.rect(x0 + 2, sy + 9, x1 - 2, sy + 11, (130, 126, 112))
            for bx in range(x0 + 3, x1 - 10, 12):
                if r.random() < 0.7:
                    col = [(150, 118, 72), (110, 120, 90), (170, 160, 130)][int(r.integers(0, 3))]
                    pen.rect(bx, sy, bx + 10, sy + 9, col)
                    pen.rect(bx, sy, bx + 10, sy + 9, outline=shade(col, 0.6))
        pen.rect(x0, y1 - 4, x1, y1, (60, 58, 54))
        pen.rect(x0, y0 - 18, x1, y1, outline=OUTLINE)
    elif style == "boxes":
        for i, bx in enumerate(range(x0, x1, 22)):
            col = (150, 118, 72) if i % 2 == 0 else (136, 108, 66)
            pen.block(bx, y0 - (8 if i % 2 else 16), min(bx + 22, x1), y1, col, shade(col, 0.75), 10, OUTLINE,
                      shade(col, 1.15))
            pen.rect(bx + 8, y0 - (8 if i % 2 else 16), bx + 14, y1 - 10, shade(col, 1.1))
    elif style == "cage":
        pen.rect(x0, y0, x1, y1, (70, 66, 56))
        pen.rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, (48, 44, 36))
        pen.ellipse(x0 + 8, y0 + 10, x0 + 30, y0 + 24, (90, 60, 50))
        for x in range(x0, x1 + 1, 5):
            pen.vline(min(x, x1 - 1), y0 - 16, y1, (150, 150, 140))
        pen.rect(x0, y0 - 16, x1, y0 - 13, (130, 130, 120))
        pen.rect(x0, y1 - 3, x1, y1, (110, 110, 100))
        # broken bars
        bx = x1 - 14
        pen.rect(bx, y1 - 18, bx + 10, y1 - 3, (48, 44, 36))
        pen.line([(bx, y1 - 18), (bx + 6, y1 - 8)], (150, 150, 140))
        pen.rect(x0, y0 - 16, x1, y1, outline=OUTLINE)
    else:
        pen.block(x0, y0, x1, y1, (120, 120, 120), (90, 90, 90), 8, OUTLINE)


# -- fixtures -----------------------------------------------------------------------------------


def draw_desk(pen, x, y, big, seed):
    r = gfx.rng(seed)
    w, h = (200, 35) if big else (76, 25)
    wood = (128, 92, 62) if big else (156, 150, 140)
    front = shade(wood, 0.72)
    # chair behind it
    cx = x + w // 2 - 10
    pen.rect(cx, y - 14, cx + 20, y + 2, (50, 54, 62))
    pen.rect(cx + 2, y - 12, cx + 18, y, (70, 76, 86))
    pen.rect(cx, y - 14, cx + 20, y + 2, outline=OUTLINE)
    topd = 14 if big else 11
    pen.rect(x, y, x + w, y + topd, wood)
    pen.hline(x + 1, x + w - 1, y + 1, shade(wood, 1.2))
    pen.rect(x, y + topd, x + w, y + h, front)
    for dx in range(x + 6, x + w - 20, 34 if big else 40):
        pen.rect(dx, y + topd + 3, dx + 16, y + topd + 7, shade(front, 0.8))
        pen.rect(dx + 6, y + topd + 4, dx + 10, y + topd + 6, (190, 180, 150))
    pen.rect(x, y, x + w, y + h, outline=OUTLINE)
    # things on the desk top
    if big:
        pen.rect(x + 30, y + 3, x + 46, y + 11, (230, 226, 210))
        pen.rect(x + 34, y + 5, x + 44, y + 6, (120, 120, 120))
        pen.rect(x + 136, y + 2, x + 160, y + 12, (70, 40, 34))
        pen.rect(x + 138, y + 3, x + 158, y + 11, (110, 60, 50))
        pen.rect(x + 90, y + 2, x + 110, y + 9, (40, 44, 50))
        pen.rect(x + 176, y + 3, x + 182, y + 10, (200, 190, 120))
    else:
        pen.rect(x + 8, y + 2, x + 28, y + 9, (40, 44, 52))
        pen.rect(x + 10, y + 3, x + 26, y + 8, (60, 110, 130) if r.random() < 0.6 else (30, 34, 40))
        pen.rect(x + 34, y + 5, x + 52, y + 9, (200, 200, 196))
        pen.rect(x + 56, y + 3, x + 68, y + 9, (226, 222, 210))


# -- decorations --------------------------------------------------------------------------------


def lamp(pen, x, y, col):
    pen.rect(x - 2, y - 1, x + 3, y + 2, shade(col, 0.5))
    pen.rect(x - 1, y, x + 2, y + 1, col)


def draw_door(pen, d, top, half, theme):
    s, p = d["side"], d["pos"]
    k = 0.5 if half else 1.0
    locked = d["key"] != "NO"
    col = RED_LAMP if locked else GREEN_LAMP
    frame = (60, 64, 72)
    if s == "up":
        hw = int(20 * k)
        y0 = max(4, int(top - 36 * k))
        pen.rect(p - hw - 3, y0 - 3, p + hw + 3, top, frame)
        pen.rect(p - hw, y0, p + hw, top, (96, 104, 114) if not locked else (110, 96, 84))
        pen.vline(p, y0, top, (40, 44, 50))
        pen.rect(p - hw, y0, p + hw, y0 + 2, shade(frame, 0.7))
        if locked:
            for i in range(p - hw, p + hw, 6):
                pen.line([(i, top - 5), (i + 3, top - 2)], (200, 170, 40))
        pen.rect(p - hw - 3, y0 - 3, p + hw + 3, top, outline=OUTLINE)
        lamp(pen, p, y0 - 6 if y0 > 8 else y0 + 2, col)
        pen.rect(p - hw, top, p + hw, top + 3, shade(frame, 0.8))
    elif s == "down":
        hw = int(20 * k)
        mh = int(14 * k)
        pen.rect(p - hw, 200 - mh, p + hw, 197, (92, 96, 104) if not locked else (110, 92, 56))
        pen.rect(p - hw, 200 - mh, p + hw, 197, outline=(40, 42, 48))
        pen.rect(p - hw - 3, 197, p + hw + 3, 200, (150, 156, 166))
        pen.rect(p - hw, 197, p + hw, 200, (18, 20, 24))
        ay = 200 - mh + 3
        pen.poly([(p - 5, ay), (p + 5, ay), (p, ay + 5)], fill=shade(col, 0.8))
    else:
        left = s == "left"
        dw = int(12 * k)
        x0, x1 = (0, dw) if left else (300 - dw, 300)
        y0, y1 = int(p - 38 * k), int(p + 12 * k)
        # the doorway in the side wall, its frame and the light from the next room
        pen.rect(x0, y0 - int(3 * k), x1, y1 + int(3 * k), (150, 156, 166))
        pen.rect(x0, y0, x1, y1, (18, 20, 24))
        inner0, inner1 = (x0, x1 - 3) if left else (x0 + 3, x1)
        pen.rect(inner0, y0 + 2, inner1, y1 - 2, (40, 46, 54) if not locked else (58, 40, 30))
        pen.rect(x0, y0 - int(3 * k), x1, y1 + int(3 * k), outline=OUTLINE)
        mat0, mat1 = (x1, x1 + int(14 * k)) if left else (x0 - int(14 * k), x0)
        my0, my1 = int(p - 14 * k), int(p + 14 * k)
        pen.rect(mat0, my0, mat1, my1, (92, 96, 104) if not locked else (110, 92, 56))
        if locked:
            for yy in range(my0, my1, 5):
                pen.hline(mat0, mat1, yy, (200, 170, 40))
        pen.rect(mat0, my0, mat1, my1, outline=(40, 42, 48))
        ax = mat0 + 3 if left else mat1 - 4
        sgn = -1 if left else 1
        mid = (my0 + my1) // 2
        pen.poly([(ax + sgn * 0, mid - 4), (ax + sgn * 4, mid), (ax + sgn * 0, mid + 4)], fill=shade(col, 0.8))
        lamp(pen, (x1 + 2) if left else (x0 - 3), y0 - int(6 * k), col)


def draw_decor(pen, arr_ref, kind, args, kw, room, seed):
    r = gfx.rng(seed)
    top = room.top
    if kind == "sign":
        sx, label = args
        f = gfx.font(gfx.SANS_BOLD, 8)
        y0 = max(5, top - 34)
        pen.rect(sx - 14, y0, sx + 14, y0 + 14, (40, 70, 60))
        pen.rect(sx - 13, y0 + 1, sx + 13, y0 + 13, (60, 120, 96))
        tw = f.getlength(label)
        pen.text((sx - tw / 2, y0 + 1), label, f, (230, 240, 230))
        pen.rect(sx - 14, y0, sx + 14, y0 + 14, outline=OUTLINE)
    elif kind == "note":
        sx, y = args
        pen.rect(sx - 5, y - 6, sx + 5, y + 6, (230, 226, 200))
        for ly in range(y - 3, y + 5, 2):
            pen.hline(sx - 3, sx + 3, ly, (120, 120, 130))
        pen.rect(sx - 1, y - 7, sx + 1, y - 5, (200, 50, 40))
    elif kind == "stripes":
        x0, y0, x1, y1 = args
        for x in range(x0, x1):
            for y in range(y0, y1):
                if ((x + y) // 5) % 2 == 0:
                    arr_ref[y, x] = arr_ref[y, x] * 0.3 + np.array([200, 170, 40]) * 0.7
                else:
                    arr_ref[y, x] = arr_ref[y, x] * 0.5 + np.array([30, 30, 30]) * 0.5
    elif kind == "blood":
        x, y, rad = args
        yy, xx = np.mgrid[0:200, 0:300]
        n = gfx.value_noise(300, 200, 4, seed)
        m = ((xx - x) ** 2 + ((yy - y) * 1.6) ** 2) < (rad * (0.6 + 0.6 * n)) ** 2
        for _ in range(5):
            dx, dy = r.integers(-rad * 2, rad * 2), r.integers(-rad, rad)
            m |= ((xx - x - dx) ** 2 + ((yy - y - dy) * 1.6) ** 2) < (rad * 0.22) ** 2
        m &= yy >= top
        arr_ref[m] = arr_ref[m] * 0.35 + np.array([110, 12, 12]) * 0.65
    elif kind == "goo":
        x, y, rad = args
        yy, xx = np.mgrid[0:200, 0:300]
        n = gfx.value_noise(300, 200, 5, seed)
        m = ((xx - x) ** 2 + ((yy - y) * 1.5) ** 2) < (rad * (0.6 + 0.6 * n)) ** 2
        m &= yy >= top
        arr_ref[m] = arr_ref[m] * 0.4 + np.array([110, 170, 90]) * 0.6
    elif kind == "vending":
        sx = args[0]
        pen.rect(sx - 14, top - 38, sx + 14, top + 2, (150, 40, 44))
        pen.rect(sx - 11, top - 34, sx + 5, top - 12, (40, 50, 60))
        for i in range(3):
            for j in range(2):
                pen.rect(sx - 9 + j * 7, top - 32 + i * 7, sx - 4 + j * 7, top - 27 + i * 7, (80, 96, 110))
        pen.rect(sx + 7, top - 30, sx + 11, top - 22, (200, 200, 190))
        pen.rect(sx - 11, top - 8, sx + 11, top - 2, (30, 30, 34))
        pen.rect(sx - 14, top - 38, sx + 14, top + 2, outline=OUTLINE)
    elif kind == "whiteboard":
        sx = args[0]
        pen.rect(sx - 30, top - 36, sx + 30, top - 12, (220, 224, 226))
        pen.rect(sx - 30, top - 36, sx + 30, top - 12, outline=(110, 110, 110))
        for i, ly in enumerate(range(top - 32, top - 16, 4)):
            pen.hline(sx - 26, sx - 26 + int(r.integers(16, 48)), ly, (50, 70, 160) if i != 1 else (180, 40, 40))
        pen.line([(sx + 10, top - 30), (sx + 24, top - 18)], (180, 40, 40))
        pen.line([(sx + 24, top - 30), (sx + 10, top - 18)], (180, 40, 40))
    elif kind == "papers":
        x, y = args
        for _ in range(5):
            px, py = x + r.integers(-14, 14), y + r.integers(-6, 6)
            pen.rect(px, py, px + 7, py + 5, (226, 224, 214))
            pen.hline(px + 1, px + 5, py + 2, (140, 140, 150))
    elif kind == "monitors":
        sx = args[0]
        for i in range(3):
            for j in range(2):
                x0, y0 = sx - 30 + i * 20, top - 38 + j * 13
                pen.rect(x0, y0, x0 + 18, y0 + 12, (20, 22, 26))
                n = r.integers(60, 130)
                pen.rect(x0 + 2, y0 + 2, x0 + 16, y0 + 10, (n, n + 10, n))
                for _ in range(6):
                    px, py = x0 + 2 + r.integers(0, 14), y0 + 2 + r.integers(0, 8)
                    pen.rect(px, py, px + 1, py + 1, (200, 210, 200))
    elif kind == "tanks":
        x0, n = args
        for i in range(n):
            tx = x0 + i * 40
            broken = kw.get("broken") and i == n - 1
            pen.rect(tx, top - 40, tx + 28, top + 2, (50, 60, 66))
            pen.rect(tx + 3, top - 36, tx + 25, top - 2, (60, 140, 130) if not broken else (40, 50, 54))
            if not broken:
                pen.ellipse(tx + 8, top - 30, tx + 20, top - 14, (120, 90, 100))
                pen.rect(tx + 12, top - 16, tx + 16, top - 6, (120, 90, 100))
                pen.vline(tx + 6, top - 34, top - 4, (170, 230, 220))
            else:
                pen.poly([(tx + 3, top - 36), (tx + 14, top - 24), (tx + 8, top - 14), (tx + 20, top - 8),
                          (tx + 25, top - 2), (tx + 25, top - 36)], fill=(70, 150, 140))
                pen.line([(tx + 3, top - 36), (tx + 14, top - 24), (tx + 8, top - 14), (tx + 20, top - 8)],
                         (190, 240, 230))
            pen.rect(tx, top - 40, tx + 28, top + 2, outline=OUTLINE)
    elif kind == "radsign":
        sx = args[0]
        pen.poly([(sx, top - 36), (sx + 13, top - 14), (sx - 13, top - 14)], fill=(220, 190, 40))
        pen.poly([(sx, top - 36), (sx + 13, top - 14), (sx - 13, top - 14)], outline=OUTLINE)
        pen.ellipse(sx - 3, top - 26, sx + 3, top - 20, (30, 30, 30))
        for a in (90, 210, 330):
            ax = sx + 5 * math.cos(math.radians(a))
            ay = top - 23 - 5 * math.sin(math.radians(a))
            pen.ellipse(ax - 2.5, ay - 2.5, ax + 2.5, ay + 2.5, (30, 30, 30))
    elif kind == "pipes":
        for y, col in ((10, (110, 90, 70)), (18, (80, 110, 120))):
            pen.rect(104, y, 300, y + 5, col)
            pen.hline(104, 300, y + 1, shade(col, 1.3))
            for x in range(120, 300, 40):
                pen.rect(x, y - 1, x + 3, y + 6, shade(col, 0.7))
    elif kind == "vaultdoor":
        sx = args[0]
        pen.ellipse(sx - 28, top - 42, sx + 28, top + 6, (70, 76, 86))
        pen.ellipse(sx - 24, top - 38, sx + 24, top + 2, (120, 128, 140))
        pen.ellipse(sx - 10, top - 26, sx + 10, top - 10, (80, 86, 96))
        for a in range(0, 360, 45):
            ax = sx + 15 * math.cos(math.radians(a))
            ay = top - 18 + 15 * math.sin(math.radians(a)) * 0.9
            pen.rect(ax - 1, ay - 1, ax + 2, ay + 2, (180, 186, 196))
        pen.line([(sx - 6, top - 18), (sx + 6, top - 18)], (200, 206, 216), 2)
        pen.line([(sx, top - 24), (sx, top - 12)], (200, 206, 216), 2)
        pen.ellipse(sx - 28, top - 42, sx + 28, top + 6, outline=OUTLINE)
    elif kind == "bookshelf":
        sx = args[0]
        pen.rect(sx - 60, 4, sx + 60, top, (80, 56, 40))
        for sy in range(7, top - 4, 12):
            for bx in range(sx - 57, sx + 56, 4):
                hgt = int(r.integers(7, 11))
                col = [(130, 40, 40), (40, 70, 110), (60, 100, 60), (160, 140, 90), (90, 60, 90)][int(r.integers(0, 5))]
                pen.rect(bx, sy + 10 - hgt, bx + 3, sy + 10, col)
            pen.rect(sx - 60, sy + 10, sx + 60, sy + 12, (60, 40, 28))
        pen.rect(sx - 60, 4, sx + 60, top, outline=OUTLINE)
    elif kind == "rug":
        x0, y0, x1, y1 = args
        arr_ref[y0:y1, x0:x1] = arr_ref[y0:y1, x0:x1] * 0.3 + np.array([120, 40, 40]) * 0.7
        arr_ref[y0 + 4:y1 - 4, x0 + 4:x0 + 6] = np.array([200, 170, 90])
        arr_ref[y0 + 4:y1 - 4, x1 - 6:x1 - 4] = np.array([200, 170, 90])
        arr_ref[y0 + 4:y0 + 6, x0 + 4:x1 - 4] = np.array([200, 170, 90])
        arr_ref[y1 - 6:y1 - 4, x0 + 4:x1 - 4] = np.array([200, 170, 90])
    elif kind == "supplybag":
        x, y = args
        pen.rect(x + 1, y + 6, x + 19, y + 19, (70, 80, 56))
        pen.rect(x + 3, y + 3, x + 17, y + 8, (86, 98, 68))
        pen.rect(x + 8, y + 10, x + 12, y + 16, (230, 230, 230))
        pen.rect(x + 6, y + 12, x + 14, y + 14, (230, 230, 230))
        pen.rect(x + 9, y + 11, x + 11, y + 15, (200, 40, 40))
        pen.rect(x + 7, y + 12, x + 13, y + 14, (200, 40, 40))
        pen.rect(x + 1, y + 3, x + 19, y + 19, outline=OUTLINE)
    elif kind == "warnlight":
        sx = args[0]
        for dx in (-34, 34):
            pen.rect(sx + dx - 4, top - 40, sx + dx + 4, top - 34, (60, 20, 20))
            pen.rect(sx + dx - 3, top - 39, sx + dx + 3, top - 35, (240, 60, 50))
    elif kind == "curtain":
        x = args[0]
        for yy in range(top, 176, 1):
            k = 0.85 + 0.15 * math.sin(yy * 0.7)
            pen.rect(x, yy, x + 4, yy + 1, shade((170, 200, 196), k))
        pen.rect(x - 1, top, x + 5, top + 2, (120, 120, 120))
    elif kind == "soldier":
        x, y = args
        # a fallen soldier: legs to the left, pack on his back
        pen.rect(x - 12, y + 8, x + 2, y + 13, (54, 60, 50))
        pen.rect(x - 16, y + 8, x - 11, y + 13, (40, 30, 24))
        pen.rect(x + 1, y + 4, x + 16, y + 15, (70, 80, 60))
        pen.rect(x + 4, y + 2, x + 14, y + 7, (86, 98, 68))
        pen.ellipse(x + 15, y + 5, x + 23, y + 13, (60, 64, 56))
        pen.rect(x + 6, y + 15, x + 12, y + 18, (180, 130, 100))
    elif kind == "emblem":
        x, y, rad = args
        yy, xx = np.mgrid[0:200, 0:300]
        d = np.sqrt((xx - x) ** 2 + ((yy - y) * 1.5) ** 2)
        ring = (np.abs(d - rad) < 1.5) | (np.abs(d - rad * 0.7) < 1.0)
        arr_ref[ring] = arr_ref[ring] * 0.5 + np.array([160, 150, 110]) * 0.5
        core = d < rad * 0.7
        arr_ref[core] *= 0.92
        for a in range(0, 360, 60):
            t = np.radians(a)
            for k in np.linspace(rad * 0.2, rad * 0.7, 20):
                px, py = int(x + k * np.cos(t)), int(y + k * np.sin(t) / 1.5)
                arr_ref[py, px] = arr_ref[py, px] * 0.5 + np.array([160, 150, 110]) * 0.5
    elif kind == "warnsign":
        sx = args[0]
        pen.rect(sx - 16, top - 36, sx + 16, top - 14, (200, 170, 40))
        pen.rect(sx - 14, top - 34, sx + 14, top - 16, (40, 36, 30))
        f = gfx.font(gfx.SANS_BOLD, 14)
        pen.text((sx - 3, top - 36), "!", f, (230, 200, 60))
        pen.rect(sx - 16, top - 36, sx + 16, top - 14, outline=OUTLINE)
    elif kind == "light":
        pass


# Where the double's zone markers appear: the left edge of each marker.
ZONE_MARKERS = (65, 100, 143, 182, 222)


def mirror_room(arr, top):
    """The final room: the far side behind the glass is a darker, colder copy of the near side."""
    far = arr[top:100]
    far *= np.array([0.7, 0.78, 1.0], np.float32)
    # five pads on the far floor, one under each zone marker
    for mx in ZONE_MARKERS:
        cx = mx + 7
        yy, xx = np.mgrid[top:100, 0:300]
        d = ((xx - cx) / 13.0) ** 2 + ((yy - 92) / 5.0) ** 2
        pad = d < 1.0
        rim = (d < 1.0) & (d > 0.6)
        far[pad] = far[pad] * 0.6 + np.array([60, 70, 110]) * 0.4
        far[rim] = far[rim] * 0.4 + np.array([140, 160, 230]) * 0.6
    near = arr[112:200]
    for x in range(20, 300, 40):
        near[:, x:x + 1] *= 0.85
    glow = np.exp(-np.abs(np.arange(200) - 106) / 10.0)[:, None, None]
    arr += glow * np.array([20, 30, 60], np.float32)


def lightmap(room, theme):
    amb = THEMES[theme][6]
    lm = np.full((200, 300), amb, np.float32)
    for kind, args, kw in room.art:
        if kind == "light":
            x, y, rad = args
            lm += 0.55 * gfx.radial(300, 200, x, y, rad, rad * 0.8)
    lm = lm * gfx.vignette(300, 200, 0.45)
    return np.clip(lm, 0, 1.25)


def render(room, doors, seed=None):
    """The 300 x 200 picture of a room, as a Pillow image."""
    seed = room.num * 101 + 7 if seed is None else seed
    theme, top = room.theme, room.top
    arr = floor_layer(theme, seed, top)
    # decals on the floor go under the furniture
    img = gfx.to_image(arr)
    pen = Pen(img)
    for kind, args, kw in room.art:
        if kind in ("stripes", "blood", "goo", "rug", "emblem"):
            arr = gfx.to_array(img)
            draw_decor(pen, arr, kind, args, kw, room, seed + len(kind))
            img = gfx.to_image(arr)
            pen = Pen(img)
    arr = gfx.to_array(img)
    # contact shadows under the back wall and the furniture
    arr[top:top + 6] *= np.linspace(0.6, 1.0, 6)[:, None, None]
    for poly, style, _extra in room.walls:
        if style in ("back", "side"):
            continue
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        shadow(arr, min(xs), min(ys), max(xs), max(ys), 0.62)
    img = gfx.to_image(arr)
    pen = Pen(img)
    back_wall(pen, theme, top, seed)
    for kind, args, kw in room.art:
        if kind in ("sign", "vending", "whiteboard", "monitors", "tanks", "radsign", "pipes", "vaultdoor",
                    "bookshelf", "warnlight", "curtain"):
            draw_decor(pen, None, kind, args, kw, room, seed + len(kind))
    for d in doors:
        if d["side"] == "up":
            draw_door(pen, d, top, room.half, theme)
    side_walls(pen, theme, top, room.half)
    for d in doors:
        if d["side"] != "up":
            draw_door(pen, d, top, room.half, theme)
    blocks = [(max(p[1] for p in poly), poly, style) for poly, style, _e in room.walls]
    for i, (_y1, poly, style) in enumerate(sorted(blocks, key=lambda b: b[0])):
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        draw_block(pen, style, min(xs), min(ys), max(xs), max(ys), top, seed + i)
    for kind, args, kw in room.art:
        if kind in ("note", "papers", "supplybag", "soldier"):
            draw_decor(pen, None, kind, args, kw, room, seed + len(kind) + args[0])
    for name, x, y in room.fixtures:
        if name in ("DESK", "DESK2"):
            draw_desk(pen, x, y, name == "DESK2", seed + x)
    arr = gfx.to_array(img)
    if theme == "mirror":
        mirror_room(arr, top)
    for name, x, y in room.fixtures:
        if name == "TABLE":
            from sprites import table_cell
            cell = table_cell()
            gfx.paste_rgba(arr, cell, x, y)
    lm = lightmap(room, theme)
    arr = arr * lm[:, :, None]
    arr = gfx.grade(arr, THEMES[theme][5], 0.0, 1.0)
    arr = gfx.grain(arr, 3.0, seed + 99)
    return gfx.to_image(arr)

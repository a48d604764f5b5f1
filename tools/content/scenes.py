"""The 300 x 200 pictures that are not rooms: the title, the terminal desk, the vault and the
sample, and the ending outside the facility."""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import gfx
from gfx import Pen, shade

# Where the title's three labels go, and the cells that light them (the item sheet's label cells).
LABELS = (("Game start", 92, 30), ("Ranking", 122, 37), ("Exit", 162, 30))
LABEL_X, LABEL_W = 74, 151


def logo(img, y, size=34):
    d = ImageDraw.Draw(img)
    f = gfx.font(gfx.SANS_BOLD, size)
    text = "ZorvekQR"
    tw = f.getlength(text)
    x = (300 - tw) / 2
    glow = Image.new("RGB", img.size, (0, 0, 0))
    ImageDraw.Draw(glow).text((x, y), text, font=f, fill=(200, 30, 30))
    glow = glow.filter(ImageFilter.GaussianBlur(5))
    arr = gfx.to_array(img) + gfx.to_array(glow) * 1.3
    img.paste(gfx.to_image(arr))
    d = ImageDraw.Draw(img)
    d.text((x + 2, y + 2), text, font=f, fill=(20, 0, 0))
    d.text((x, y), text, font=f, fill=(236, 232, 226))
    # a scratch of red through the letters
    for i in range(int(tw)):
        yy = y + size * 0.62 + math.sin(i * 0.09) * 2
        if (i // 7) % 3:
            d.point((x + i, yy), fill=(190, 30, 30))
    return x, tw


def title():
    img = Image.new("RGB", (300, 200), (0, 0, 0))
    arr = np.zeros((200, 300, 3), np.float32)
    y = np.arange(200)[:, None]
    arr[:] = (np.array([10, 14, 22]) * (1 - y / 200)[:, :, None] + np.array([4, 4, 6]) * (y / 200)[:, :, None])
    fog = gfx.fbm(300, 200, 41, (60, 30, 15))
    arr += (fog * 18)[:, :, None] * np.array([0.6, 0.9, 1.0])
    img = gfx.to_image(arr)
    pen = Pen(img)
    # culture tanks either side, with shapes inside
    for tx in (14, 242):
        pen.rect(tx, 40, tx + 44, 192, (20, 30, 34))
        pen.rect(tx + 3, 46, tx + 41, 186, (24, 70, 66))
        for i in range(10):
            k = 0.6 + 0.6 * math.sin(i / 9 * math.pi)
            pen.rect(tx + 3 + i * 38 // 10, 46, tx + 3 + (i + 1) * 38 // 10, 186, shade((26, 78, 72), k))
        cx = tx + 22
        pen.ellipse(cx - 9, 86, cx + 9, 106, (40, 40, 44))
        pen.rect(cx - 7, 104, cx + 7, 140, (40, 40, 44))
        pen.line([(cx - 7, 110), (cx - 15, 130)], (40, 40, 44), 3)
        pen.line([(cx + 7, 110), (cx + 13, 96)], (40, 40, 44), 3)
        pen.line([(cx - 4, 140), (cx - 6, 168)], (40, 40, 44), 4)
        pen.line([(cx + 4, 140), (cx + 8, 166)], (40, 40, 44), 4)
        pen.rect(tx, 186, tx + 44, 196, (40, 44, 50))
        pen.rect(tx - 2, 34, tx + 46, 42, (46, 50, 58))
        pen.vline(tx + 8, 50, 182, (90, 170, 160))
        r = gfx.rng(tx)
        for _ in range(30):
            bx, by = tx + 4 + r.integers(0, 36), 50 + r.integers(0, 130)
            pen.rect(bx, by, bx + 1, by + 1, (120, 210, 190))
    arr = gfx.to_array(img)
    glow = np.zeros((200, 300), np.float32)
    glow += 0.5 * gfx.radial(300, 200, 36, 120, 40, 90)
    glow += 0.5 * gfx.radial(300, 200, 264, 120, 40, 90)
    arr += glow[:, :, None] * np.array([20, 60, 50])
    img = gfx.to_image(arr)
    logo(img, 18)
    pen = Pen(img)
    f = gfx.font(gfx.GOTHIC, 11)
    sub = "研究施設からの脱出"
    tw = f.getlength(sub)
    pen.text(((300 - tw) / 2, 62), sub, f, (150, 160, 170))
    # the menu panel: pure black where the lit labels are copied in
    pen.rect(LABEL_X - 6, 86, LABEL_X + LABEL_W + 6, 197, (60, 70, 84))
    pen.rect(LABEL_X - 5, 87, LABEL_X + LABEL_W + 5, 196, (0, 0, 0))
    lf = gfx.font(gfx.SANS_BOLD, 17)
    for text, y0, h in LABELS:
        lw = lf.getlength(text)
        pen.text((LABEL_X + (LABEL_W - lw) / 2, y0 + (h - 20) / 2 - 1), text, lf, (70, 80, 92))
    sf = gfx.font(gfx.GOTHIC, 10)
    pen.text((2, 188), "W:ウェイト", sf, (90, 100, 110))
    pen.text((246, 188), "Z:決定", sf, (90, 100, 110))
    return img


def desk():
    """Both terminals' background: a desk seen from the chair, the monitor waiting."""
    arr = gfx.to_array(Image.new("RGB", (300, 200), (0, 0, 0)))
    y, x = np.mgrid[0:200, 0:300]
    wall = np.array([40, 46, 54], np.float32)
    arr[:] = wall
    arr[:70] *= (0.7 + 0.3 * gfx.fbm(300, 70, 5, (30, 15, 8)))[:, :, None]
    wood = np.array([96, 70, 50], np.float32)
    grainy = 0.85 + 0.15 * np.sin(x * 0.08 + np.sin(y * 0.05) * 3 + gfx.fbm(300, 200, 9) * 6)
    desk_m = y >= 110
    arr[desk_m] = (wood[None, None, :] * grainy[:, :, None])[desk_m]
    img = gfx.to_image(arr)
    pen = Pen(img)
    pen.rect(0, 108, 300, 112, (70, 50, 36))
    # the monitor
    pen.rect(78, 10, 222, 116, (168, 164, 150))
    pen.rect(84, 16, 216, 100, (40, 42, 40))
    pen.rect(90, 20, 210, 96, (8, 26, 14))
    pen.rect(78, 10, 222, 116, outline=(40, 40, 38))
    pen.rect(130, 116, 170, 126, (140, 136, 124))
    pen.rect(110, 124, 190, 130, (150, 146, 134))
    pen.rect(200, 104, 208, 108, (60, 220, 90))
    mf = gfx.font(gfx.MONO, 8)
    lines = ["ZORVEK-QR SECURITY", "TERMINAL 07", "", "> SYSTEM READY", "> _"]
    for i, ln in enumerate(lines):
        pen.text((96, 24 + i * 12), ln, mf, (90, 240, 130))
    # keyboard, mug, papers
    pen.rect(70, 136, 230, 162, (176, 172, 160))
    pen.rect(70, 136, 230, 162, outline=(60, 58, 52))
    for row in range(4):
        for k in range(14):
            kx, ky = 76 + k * 11, 139 + row * 6
            pen.rect(kx, ky, kx + 9, ky + 5, (206, 202, 190))
            pen.hline(kx, kx + 9, ky + 4, (150, 146, 136))
    pen.ellipse(240, 120, 268, 132, (200, 196, 186))
    pen.rect(240, 126, 268, 150, (200, 196, 186))
    pen.ellipse(240, 144, 268, 156, (186, 182, 172))
    pen.ellipse(243, 122, 265, 130, (60, 36, 24))
    pen.ellipse(266, 130, 278, 144, outline=(200, 196, 186))
    pen.poly([(14, 126), (62, 120), (68, 160), (20, 168)], fill=(222, 220, 206))
    for i in range(6):
        pen.line([(22, 132 + i * 5), (58, 127 + i * 5)], (120, 120, 130))
    pen.ellipse(30, 150, 44, 158, (120, 20, 20))
    arr = gfx.to_array(img)
    glow = gfx.radial(300, 200, 150, 60, 110, 90)
    arr *= (0.55 + 0.6 * glow)[:, :, None]
    arr += (gfx.radial(300, 200, 150, 58, 70, 50) * 26)[:, :, None] * np.array([0.3, 1.0, 0.5])
    arr *= gfx.vignette(300, 200, 0.5)[:, :, None]
    arr = gfx.grain(arr, 3.0, 77)
    return gfx.to_image(arr)


def capsule(pen, cx, top, bottom, width, seed):
    """A glass capsule with something curled up inside."""
    r = gfx.rng(seed)
    x0, x1 = cx - width // 2, cx + width // 2
    pen.rect(x0 - 6, bottom, x1 + 6, bottom + 14, (70, 76, 86))
    pen.rect(x0 - 6, bottom, x1 + 6, bottom + 3, (120, 128, 140))
    pen.rect(x0 - 4, top - 10, x1 + 4, top, (70, 76, 86))
    for i in range(12):
        k = 0.55 + 0.7 * math.sin(i / 11 * math.pi)
        pen.rect(x0 + i * width // 12, top, x0 + (i + 1) * width // 12, bottom, shade((60, 150, 120), k))
    h = bottom - top
    ecx, ecy = cx, top + h * 0.5
    s = width / 60
    flesh, dark, vein = (206, 150, 146), (150, 92, 92), (170, 70, 84)
    # curled body, the head bowed over it
    pen.ellipse(ecx - 12 * s, ecy - 10 * s, ecx + 14 * s, ecy + 20 * s, flesh)
    pen.ellipse(ecx - 4 * s, ecy + 2 * s, ecx + 10 * s, ecy + 16 * s, dark)
    pen.ellipse(ecx - 16 * s, ecy - 26 * s, ecx + 8 * s, ecy + 0 * s, flesh)
    pen.line([(ecx - 12 * s, ecy - 16 * s), (ecx - 4 * s, ecy - 24 * s), (ecx + 4 * s, ecy - 20 * s)], vein, 1)
    pen.line([(ecx - 8 * s, ecy - 8 * s), (ecx - 2 * s, ecy - 14 * s)], vein, 1)
    pen.ellipse(ecx - 12 * s, ecy - 16 * s, ecx - 5 * s, ecy - 11 * s, dark)
    pen.line([(ecx - 11 * s, ecy - 13 * s), (ecx - 6 * s, ecy - 13 * s)], (60, 30, 36), 1)
    pen.line([(ecx - 6 * s, ecy + 2 * s), (ecx + 2 * s, ecy - 2 * s)], dark, max(1, int(2 * s)))
    pen.line([(ecx + 8 * s, ecy + 20 * s), (ecx + 2 * s, ecy + 24 * s)], dark, max(1, int(2 * s)))
    pen.line([(ecx + 2 * s, ecy + 12 * s), (ecx - 6 * s, ecy + 26 * s), (ecx - 2 * s, bottom - 4)],
             (180, 86, 90), max(1, int(2 * s)))
    for _ in range(int(20 * s)):
        bx, by = x0 + r.integers(2, width - 2), top + r.integers(2, h - 2)
        pen.rect(bx, by, bx + 1, by + 1, (170, 240, 210))
    pen.vline(x0 + width // 5, top + 4, bottom - 4, (190, 240, 220))
    pen.vline(x0 + width // 5 + 1, top + 4, bottom - 4, (140, 210, 190))
    pen.rect(x0, top, x1, bottom, outline=(30, 50, 46))


def vault_open():
    """After the movie: the vault stands open on a lit capsule."""
    arr = np.zeros((200, 300, 3), np.float32) + np.array([18, 22, 30], np.float32)
    arr *= (0.7 + 0.5 * gfx.fbm(300, 200, 13, (40, 20, 10)))[:, :, None]
    img = gfx.to_image(arr)
    pen = Pen(img)
    # the round door swung aside, the chamber behind it
    pen.ellipse(60, 14, 240, 194, (50, 56, 66))
    pen.ellipse(68, 22, 232, 186, (14, 20, 26))
    pen.ellipse(200, 30, 292, 180, (96, 104, 116))
    pen.ellipse(208, 38, 284, 172, (130, 138, 150))
    for a in range(0, 360, 30):
        ax = 246 + 30 * math.cos(math.radians(a))
        ay = 105 + 56 * math.sin(math.radians(a))
        pen.rect(ax - 2, ay - 2, ax + 3, ay + 3, (180, 186, 196))
    pen.rect(100, 150, 200, 168, (60, 66, 76))
    capsule(pen, 150, 60, 150, 44, 5)
    arr = gfx.to_array(img)
    arr += (gfx.radial(300, 200, 150, 104, 70, 80) * 60)[:, :, None] * np.array([0.4, 1.0, 0.8])
    fog = gfx.fbm(300, 200, 23, (30, 15, 8))
    arr += ((fog > 0.55) * (fog - 0.55) * 120 * (np.arange(200)[:, None] > 130))[:, :, None]
    arr *= gfx.vignette(300, 200, 0.4)[:, :, None]
    arr = gfx.grain(arr, 3.0, 31)
    return gfx.to_image(arr)


def sample_close():
    """The embryo sample in your hand."""
    arr = np.zeros((200, 300, 3), np.float32) + np.array([10, 14, 18], np.float32)
    img = gfx.to_image(arr)
    pen = Pen(img)
    # gloved hands holding the capsule
    glove = (40, 42, 48)
    pen.ellipse(70, 120, 130, 200, glove)
    pen.ellipse(170, 120, 230, 200, glove)
    capsule(pen, 150, 26, 164, 70, 9)
    for fx in range(96, 126, 8):
        pen.rect(fx, 110, fx + 6, 150, (52, 54, 62))
        pen.rect(fx, 110, fx + 6, 150, outline=(20, 20, 24))
    for fx in range(176, 206, 8):
        pen.rect(fx, 110, fx + 6, 150, (52, 54, 62))
        pen.rect(fx, 110, fx + 6, 150, outline=(20, 20, 24))
    f = gfx.font(gfx.MONO_BOLD, 8)
    pen.rect(116, 168, 184, 180, (200, 200, 190))
    pen.text((120, 169), "SPECIMEN-M", f, (40, 40, 40))
    arr = gfx.to_array(img)
    arr += (gfx.radial(300, 200, 150, 96, 60, 80) * 70)[:, :, None] * np.array([0.4, 1.0, 0.8])
    arr *= gfx.vignette(300, 200, 0.5)[:, :, None]
    arr = gfx.grain(arr, 3.0, 37)
    return gfx.to_image(arr)


def ending():
    """Outside at dawn: the facility gate at the top, the road the player walks down."""
    w, h = 300, 200
    y, x = np.mgrid[0:h, 0:w]
    arr = np.zeros((h, w, 3), np.float32)
    grass = np.array([70, 92, 58], np.float32)
    n = gfx.fbm(w, h, 51, (20, 10, 5, 3))
    arr[:] = grass * (0.75 + 0.45 * n)[:, :, None]
    tuft = gfx.rng(52).random((h, w)) < 0.05
    arr[tuft] *= 1.3
    road = np.abs(x - 151) < 26 + (y - 60) * 0.08
    road &= y >= 56
    arr[road] = (np.array([120, 118, 112], np.float32) * (0.85 + 0.25 * n[:, :, None]))[road]
    edge = road & ~(np.abs(x - 151) < 24 + (y - 60) * 0.08)
    arr[edge] *= 0.7
    dash = road & (np.abs(x - 151) < 1.5) & (((y - 60) // 10) % 2 == 0)
    arr[dash] = (200, 190, 150)
    img = gfx.to_image(arr)
    pen = Pen(img)
    # the facility's outer wall and the open gate
    pen.rect(0, 0, 300, 60, (86, 90, 96))
    for xx in range(0, 300, 24):
        pen.vline(xx, 6, 56, (66, 70, 76))
    pen.rect(0, 0, 300, 6, (50, 52, 58))
    pen.rect(0, 54, 300, 60, (60, 62, 68))
    pen.rect(120, 12, 182, 60, (40, 42, 48))
    pen.rect(124, 16, 178, 60, (20, 22, 26))
    pen.rect(104, 14, 120, 58, (120, 124, 130))
    pen.rect(182, 14, 198, 58, (120, 124, 130))
    pen.rect(140, 2, 162, 10, (200, 60, 50))
    f = gfx.font(gfx.SANS_BOLD, 7)
    pen.text((142, 2), "EXIT", f, (255, 230, 220))
    # trees either side
    r = gfx.rng(53)
    for _ in range(16):
        side = r.integers(0, 2)
        tx = int(r.integers(6, 96)) if side == 0 else int(r.integers(206, 294))
        ty = int(r.integers(70, 196))
        rad = int(r.integers(9, 16))
        pen.ellipse(tx - rad + 4, ty - rad // 2 + 6, tx + rad + 4, ty + rad // 2 + 8, (40, 56, 34))
        pen.ellipse(tx - rad, ty - rad, tx + rad, ty + rad // 2 + 2, (46, 86, 44))
        pen.ellipse(tx - rad + 3, ty - rad + 2, tx + rad - 6, ty - 2, (70, 118, 60))
    arr = gfx.to_array(img)
    dawn = np.clip(1.0 - y / 200.0, 0, 1)
    arr *= (0.75 + 0.35 * (1 - dawn * 0.3))[:, :, None]
    arr += (gfx.radial(300, 200, 220, 20, 200, 120) * 40)[:, :, None] * np.array([1.0, 0.7, 0.4])
    arr = gfx.grade(arr, (1.06, 1.0, 0.94), 0.0, 1.0)
    arr = gfx.grain(arr, 2.5, 57)
    return gfx.to_image(arr)

"""Small drawing kit shared by the picture generators.

Pictures are drawn with Pillow's aliased primitives (no smoothing, so sprite edges stay crisp
against their key colour) and finished with numpy: lighting, grain and colour grading.
Every random choice comes from a seeded generator, so a rerun gives the same files.
"""

import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
DATA = os.path.join(ROOT, "data")

GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
MONO_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"

W, H = 300, 200


def font(path, size):
    return ImageFont.truetype(path, size)


def rng(seed):
    return np.random.default_rng(seed)


def clamp8(a):
    return np.clip(np.rint(a), 0, 255).astype(np.uint8)


def to_array(img):
    return np.asarray(img.convert("RGB"), dtype=np.float32)


def to_image(arr):
    return Image.fromarray(clamp8(arr), "RGB")


def shade(color, k):
    """A colour scaled by k (k < 1 darker, k > 1 lighter), clipped."""
    return tuple(int(max(0, min(255, round(c * k)))) for c in color)


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3))


def radial(w, h, cx, cy, rx, ry=None):
    """A soft light pool: 1 at (cx, cy), falling to 0 at the radii."""
    ry = rx if ry is None else ry
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
    return np.clip(1.0 - d, 0.0, 1.0) ** 1.6


def vignette(w, h, strength=0.35):
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    d = ((x - w / 2) / (w / 2)) ** 2 + ((y - h / 2) / (h / 2)) ** 2
    return 1.0 - strength * np.clip(d / 2.0, 0, 1)


def grain(arr, amount, seed):
    r = rng(seed)
    n = r.normal(0.0, amount, arr.shape[:2]).astype(np.float32)
    return arr + n[:, :, None]


def value_noise(w, h, cell, seed):
    """Smooth noise in [0, 1] with features about `cell` pixels across."""
    r = rng(seed)
    gw, gh = w // cell + 2, h // cell + 2
    g = r.random((gh, gw)).astype(np.float32)
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    fx, fy = x / cell, y / cell
    ix, iy = fx.astype(int), fy.astype(int)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    a = g[iy, ix]
    b = g[iy, ix + 1]
    c = g[iy + 1, ix]
    d = g[iy + 1, ix + 1]
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty


def fbm(w, h, seed, cells=(48, 24, 12, 6)):
    total = np.zeros((h, w), np.float32)
    amp, norm = 1.0, 0.0
    for i, c in enumerate(cells):
        total += amp * value_noise(w, h, c, seed + 17 * i)
        norm += amp
        amp *= 0.5
    return total / norm


def grade(arr, tint=(0.95, 1.0, 1.05), lift=0.0, gamma=1.0):
    out = arr / 255.0
    out = np.clip(out, 0, 1) ** gamma
    out = out * np.array(tint, np.float32)[None, None, :] + lift
    return out * 255.0


def outline_sprite(rgba, color, thickness=1, diagonal=False):
    """Adds a 1-pixel outline around the opaque pixels of an RGBA numpy array (in place copy)."""
    a = rgba[:, :, 3] > 0
    grown = np.zeros_like(a)
    h, w = a.shape
    shifts = [(0, 1), (0, -1), (1, 0), (-1, 0)]
    if diagonal:
        shifts += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
    for _ in range(thickness):
        g = a.copy()
        for dy, dx in shifts:
            s = np.zeros_like(a)
            ys = slice(max(dy, 0), h + min(dy, 0))
            yd = slice(max(-dy, 0), h + min(-dy, 0))
            xs = slice(max(dx, 0), w + min(dx, 0))
            xd = slice(max(-dx, 0), w + min(-dx, 0))
            s[ys, xs] = a[yd, xd]
            g |= s
        grown |= g & ~a
        a = a | g
    out = rgba.copy()
    out[grown] = (*color, 255)
    return out


def paste_rgba(dst_rgb, src_rgba, x, y):
    """Pastes an RGBA numpy sprite (alpha 0 or 255) onto an RGB numpy picture."""
    h, w = src_rgba.shape[:2]
    region = dst_rgb[y:y + h, x:x + w]
    m = src_rgba[: region.shape[0], : region.shape[1], 3] > 0
    region[m] = src_rgba[: region.shape[0], : region.shape[1], :3][m]


def keyed_sheet(size, key):
    """An RGB sheet filled with its key colour."""
    return np.full((size[1], size[0], 3), key, np.uint8)


def place_cell(sheet, cell_rgba, x, y, key):
    """Writes a sprite cell into a keyed sheet: opaque pixels copied, the rest set to the key."""
    h, w = cell_rgba.shape[:2]
    region = sheet[y:y + h, x:x + w]
    m = cell_rgba[:, :, 3] > 0
    region[:] = key
    region[m] = cell_rgba[:, :, :3][m]


def avoid_key(rgb, key):
    """Nudges any pixel that equals the key colour (or would after 16-bit quantising) off it."""
    out = rgb.astype(np.int32)
    r, g, b = key
    near = (np.abs(out[:, :, 0] - r) < 8) & (np.abs(out[:, :, 1] - g) < 8) & (np.abs(out[:, :, 2] - b) < 8)
    if key == (0, 0, 0):
        out[near] = (16, 14, 18)
    else:
        out[near] = np.clip(out[near] + np.array([24, 24, -40]), 0, 255)
    return out.astype(np.uint8)


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=True)


def save_jpeg(img, path, quality=90):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.convert("RGB").save(path, "JPEG", quality=quality, optimize=True, progressive=False,
                            subsampling="4:2:0")


def text_width(s, size=14):
    f = ImageFont.truetype(GOTHIC, size)
    return f.getlength(s)


def draw_text(draw, xy, s, fnt, fill):
    draw.text(xy, s, font=fnt, fill=fill)


class Pen:
    """Pillow drawing on an RGB picture with a few helpers of our own."""

    def __init__(self, img):
        self.img = img
        self.d = ImageDraw.Draw(img)

    def rect(self, x0, y0, x1, y1, fill=None, outline=None):
        """Rectangle covering x0..x1-1, y0..y1-1 (half-open, like the game's boxes)."""
        if x1 <= x0 or y1 <= y0:
            return
        self.d.rectangle([x0, y0, x1 - 1, y1 - 1], fill=fill, outline=outline)

    def poly(self, pts, fill=None, outline=None):
        self.d.polygon([tuple(p) for p in pts], fill=fill, outline=outline)

    def line(self, pts, fill, width=1):
        self.d.line([tuple(p) for p in pts], fill=fill, width=width)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None):
        self.d.ellipse([x0, y0, x1 - 1, y1 - 1], fill=fill, outline=outline)

    def text(self, xy, s, fnt, fill):
        self.d.text(xy, s, font=fnt, fill=fill)

    def hline(self, x0, x1, y, fill):
        self.rect(x0, y, x1, y + 1, fill)

    def vline(self, x, y0, y1, fill):
        self.rect(x, y0, x + 1, y1, fill)

    def block(self, x0, y0, x1, y1, top, front, h, edge=None, light=None):
        """A low object seen from above and in front: top face then front face, in its footprint."""
        edge = edge or shade(front, 0.55)
        self.rect(x0, y0, x1, y1 - h, top)
        self.rect(x0, y1 - h, x1, y1, front)
        if light:
            self.hline(x0 + 1, x1 - 1, y0 + 1, light)
        self.rect(x0, y0, x1, y1, outline=edge)
        self.hline(x0 + 1, x1 - 1, y1 - h, shade(top, 0.8))


def fill_holes(rgba, max_size=None):
    """Fills transparent pixels that the border cannot reach (enclosed gaps) with the colour of a
    neighbour. Gaps larger than max_size are kept (None fills every gap)."""
    import collections
    a = rgba[:, :, 3] == 0
    h, w = a.shape
    label = np.zeros((h, w), np.int32)
    out = rgba.copy()
    n = 0
    for sy in range(h):
        for sx in range(w):
            if not a[sy, sx] or label[sy, sx]:
                continue
            n += 1
            comp, border = [], False
            q = collections.deque([(sy, sx)])
            label[sy, sx] = n
            while q:
                y, x = q.popleft()
                comp.append((y, x))
                if y in (0, h - 1) or x in (0, w - 1):
                    border = True
                for dy, dx in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    yy, xx = y + dy, x + dx
                    if 0 <= yy < h and 0 <= xx < w and a[yy, xx] and not label[yy, xx]:
                        label[yy, xx] = n
                        q.append((yy, xx))
            if border or (max_size is not None and len(comp) > max_size):
                continue
            for y, x in comp:
                for dy, dx in ((0, -1), (-1, 0), (0, 1), (1, 0)):
                    yy, xx = y + dy, x + dx
                    if 0 <= yy < h and 0 <= xx < w and rgba[yy, xx, 3] > 0:
                        out[y, x] = rgba[yy, xx]
                        break
                else:
                    out[y, x] = (24, 20, 30, 255)
    return out

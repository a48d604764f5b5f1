"""The lock terminal's movie, data/zrvm01.avi: 300 x 200, 3.5 s at 20 frames a second, with a
sound track. The terminal accepts the ID, the vault door's wheel turns, the door swings away and
the view closes in on the capsule. Frames are drawn here and encoded by ffmpeg (MPEG-4 Part 2
video and PCM sound in an AVI file)."""

import math
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image, ImageDraw

import gfx
import scenes
import sounds
from gfx import Pen, shade

FPS = 20
SECONDS = 3.5


def terminal_frame(t):
    img = Image.new("RGB", (300, 200), (6, 20, 10))
    pen = Pen(img)
    f = gfx.font(gfx.MONO_BOLD, 11)
    lines = [("ID ......... OK", 0.1), ("PASSWORD ... OK", 0.3), ("UNLOCKING VAULT", 0.5)]
    for i, (s, at) in enumerate(lines):
        if t >= at:
            n = min(len(s), int((t - at) * 90))
            pen.text((40, 40 + i * 22), s[:n], f, (110, 255, 150))
    if t >= 0.5:
        p = min(1.0, (t - 0.5) / 0.3)
        pen.rect(40, 120, 260, 134, outline=(110, 255, 150))
        pen.rect(43, 123, 43 + int(214 * p), 131, (110, 255, 150))
    arr = gfx.to_array(img)
    arr[::2] *= 0.75
    arr *= gfx.vignette(300, 200, 0.6)[:, :, None]
    return gfx.to_image(arr)


def vault_frame(t):
    """t from 0 to 1: the wheel turns, the lamp goes green, the door swings to the right."""
    arr = np.zeros((200, 300, 3), np.float32) + np.array([22, 26, 34], np.float32)
    arr *= (0.75 + 0.4 * gfx.fbm(300, 200, 13, (40, 20, 10)))[:, :, None]
    img = gfx.to_image(arr)
    pen = Pen(img)
    pen.ellipse(60, 14, 240, 194, (50, 56, 66))
    pen.ellipse(68, 22, 232, 186, (14, 20, 26))
    open_t = max(0.0, (t - 0.45) / 0.55)
    if open_t > 0:
        scenes.capsule(pen, 150, 60, 150, 44, 5)
    # the door itself slides right as it opens
    dx = int(96 * open_t ** 1.5)
    cx, cy = 150 + dx, 104
    rw = int(84 - 30 * open_t)
    pen.ellipse(cx - rw, cy - 84, cx + rw, cy + 84, (104, 112, 124))
    pen.ellipse(cx - rw + 8, cy - 76, cx + rw - 8, cy + 76, (132, 140, 152))
    ang = t * 300 if t < 0.45 else 135
    for k in range(6):
        a = math.radians(ang + k * 60)
        x1, y1 = cx + math.cos(a) * rw * 0.45, cy + math.sin(a) * 36
        pen.line([(cx, cy), (x1, y1)], (70, 76, 86), 4)
    pen.ellipse(cx - 12, cy - 12, cx + 12, cy + 12, (80, 86, 96))
    for a in range(0, 360, 30):
        bx = cx + (rw - 14) * math.cos(math.radians(a))
        by = cy + 70 * math.sin(math.radians(a))
        pen.rect(bx - 2, by - 2, bx + 3, by + 3, (186, 192, 202))
    lamp = (80, 240, 110) if t > 0.4 else ((240, 60, 50) if int(t * 12) % 2 == 0 else (90, 20, 20))
    pen.ellipse(258, 16, 274, 32, (30, 30, 34))
    pen.ellipse(261, 19, 271, 29, lamp)
    arr = gfx.to_array(img)
    arr += (gfx.radial(300, 200, 266, 24, 30) * 60)[:, :, None] * np.array(lamp) / 255.0
    if open_t > 0:
        arr += (gfx.radial(300, 200, 150 - dx * 0.2, 104, 90, 100) * 70 * open_t)[:, :, None] * np.array(
            [0.4, 1.0, 0.8])
        fog = gfx.fbm(300, 200, 23 + int(t * 10), (30, 15, 8))
        arr += ((fog > 0.5) * (fog - 0.5) * 160 * open_t)[:, :, None]
    arr *= gfx.vignette(300, 200, 0.4)[:, :, None]
    return gfx.to_image(arr)


def closeup_frame(t):
    base = scenes.vault_open()
    z = 1.0 + 0.9 * t
    w, h = 300 / z, 200 / z
    x0, y0 = 150 - w / 2, 104 - h / 2
    img = base.crop((int(x0), int(y0), int(x0 + w), int(y0 + h))).resize((300, 200), Image.NEAREST)
    arr = gfx.to_array(img)
    arr = arr * (1 - 0.35 * t) + 255 * 0.35 * t * np.array([0.7, 1.0, 0.9])
    return gfx.to_image(arr)


def frames():
    n = int(FPS * SECONDS)
    out = []
    for i in range(n):
        t = i / FPS
        if t < 0.8:
            img = terminal_frame(t)
        elif t < 0.95:
            k = (t - 0.8) / 0.15
            arr = gfx.to_array(terminal_frame(0.8)) * (1 - k) + 255 * k
            img = gfx.to_image(arr)
        elif t < 2.6:
            img = vault_frame((t - 0.95) / 1.65)
        else:
            img = closeup_frame((t - 2.6) / 0.9)
        out.append(img)
    return out


def write(path):
    with tempfile.TemporaryDirectory() as tmp:
        for i, img in enumerate(frames()):
            img.save(os.path.join(tmp, f"f{i:03d}.png"))
        wav = os.path.join(tmp, "track.wav")
        sounds.write(wav, sounds.movie_track(SECONDS))
        cmd = ["ffmpeg", "-loglevel", "error", "-y", "-framerate", str(FPS), "-i", os.path.join(tmp, "f%03d.png"),
               "-i", wav, "-c:v", "mpeg4", "-q:v", "4", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le",
               "-ar", str(sounds.RATE), "-ac", "1", "-shortest", "-fflags", "+bitexact",
               "-map_metadata", "-1", path]
        subprocess.run(cmd, check=True)

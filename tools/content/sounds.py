"""The game's sounds, synthesised: 22050 Hz, 16-bit, mono, short.

menu.wav   cursor blip            gun.wav   pistol shot       gun2.wav  magnum shot
dm.wav     the player is hurt     ban.wav   a distant bang    crash1.wav  glass breaking far off
crash2.wav something heavy falls somewhere in the building
"""

import os
import wave

import numpy as np

RATE = 22050


def t_axis(seconds):
    return np.arange(int(RATE * seconds)) / RATE


def env(t, attack, decay):
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    return a * np.exp(-np.maximum(t - attack, 0) / decay)


def lowpass(x, cutoff):
    """One-pole low-pass, run twice for a softer slope."""
    k = 1 - np.exp(-2 * np.pi * cutoff / RATE)
    for _ in range(2):
        y = np.empty_like(x)
        acc = 0.0
        for i, v in enumerate(x):
            acc += k * (v - acc)
            y[i] = acc
        x = y
    return x


def highpass(x, cutoff):
    return x - lowpass(x, cutoff)


def noise(n, seed):
    return np.random.default_rng(seed).uniform(-1, 1, n)


def reverb(x, seconds, decay, seed, wet=0.35):
    """A small room: a handful of delayed, darkened echoes."""
    r = np.random.default_rng(seed)
    out = np.concatenate([x, np.zeros(int(RATE * seconds))])
    for i in range(14):
        d = int(RATE * (0.02 + r.random() * seconds * 0.6))
        g = wet * np.exp(-d / (RATE * decay)) * (0.6 + 0.4 * r.random())
        out[d:d + len(x)] += g * x
    return out


def normalise(x, peak=0.7):
    m = np.max(np.abs(x))
    return x if m == 0 else x * (peak / m)


def write(path, x):
    x = np.clip(x, -1, 1)
    fade = min(len(x), int(RATE * 0.01))
    x[-fade:] *= np.linspace(1, 0, fade)
    pcm = (x * 32767).astype("<i2")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def menu():
    t = t_axis(0.09)
    f = 900 + 700 * np.clip(t / 0.03, 0, 1)
    ph = 2 * np.pi * np.cumsum(f) / RATE
    x = np.sign(np.sin(ph)) * 0.35 + np.sin(ph) * 0.5
    return normalise(x * env(t, 0.002, 0.03), 0.5)


def shot(seconds, thump_hz, body_decay, bright, seed):
    t = t_axis(seconds)
    n = noise(len(t), seed)
    crack = highpass(n, 1800) * env(t, 0.0003, 0.008) * 1.4 * bright
    body = lowpass(n, 2600) * env(t, 0.0008, body_decay) * 1.3
    tail = lowpass(noise(len(t), seed + 1), 700) * env(t, 0.004, body_decay * 3) * 0.5
    f = thump_hz * (1 + 2.0 * np.exp(-t / 0.008))
    thump = np.sin(2 * np.pi * np.cumsum(f) / RATE) * env(t, 0.0008, body_decay * 0.5)
    x = crack + body + tail + thump * 0.6
    return normalise(reverb(x, 0.25, 0.08, seed, 0.3)[:len(t) + int(RATE * 0.12)], 0.8)


def hurt():
    t = t_axis(0.32)
    n = noise(len(t), 5)
    thud = lowpass(n, 400) * env(t, 0.002, 0.05) * 1.5
    f = 170 * np.exp(-t / 0.4)
    ph = 2 * np.pi * np.cumsum(f) / RATE
    saw = 2 * ((ph / (2 * np.pi)) % 1) - 1
    voice = lowpass(saw, 900) * env(t, 0.01, 0.12)
    return normalise(thud + voice * 0.8, 0.75)


def metal_bang(seed):
    t = t_axis(1.6)
    x = np.zeros_like(t)
    for f, d, a in ((187, 0.6, 1.0), (296, 0.45, 0.7), (431, 0.35, 0.5), (613, 0.25, 0.4), (829, 0.18, 0.3)):
        x += a * np.sin(2 * np.pi * f * t) * env(t, 0.002, d)
    x += lowpass(noise(len(t), seed), 300) * env(t, 0.002, 0.3) * 2
    x = lowpass(x, 1400)
    return normalise(reverb(x, 0.8, 0.5, seed, 0.4)[:len(t)], 0.6)


def glass(seed):
    t = t_axis(1.4)
    r = np.random.default_rng(seed)
    x = lowpass(noise(len(t), seed), 3000) * env(t, 0.003, 0.12) * 0.8
    for _ in range(40):
        start = r.exponential(0.18)
        f = r.uniform(2500, 6000)
        tt = t - start
        m = tt >= 0
        x[m] += r.uniform(0.1, 0.4) * np.sin(2 * np.pi * f * tt[m]) * np.exp(-tt[m] / r.uniform(0.02, 0.08))
    x = lowpass(x, 4500)
    return normalise(reverb(x, 0.6, 0.3, seed, 0.35)[:len(t)], 0.45)


def heavy_fall(seed):
    t = t_axis(1.8)
    r = np.random.default_rng(seed)
    x = lowpass(noise(len(t), seed), 180) * env(t, 0.01, 0.5) * 3
    for k in range(4):
        start = 0.05 + k * r.uniform(0.12, 0.3)
        tt = t - start
        m = tt >= 0
        f = r.uniform(120, 260)
        x[m] += 0.6 * np.sin(2 * np.pi * f * tt[m]) * np.exp(-tt[m] / 0.15)
        x[m] += lowpass(noise(m.sum(), seed + k), 900) * np.exp(-tt[m] / 0.06) * 0.8
    return normalise(reverb(x, 0.9, 0.6, seed, 0.4)[:len(t)], 0.6)


def write_all(data_dir):
    write(os.path.join(data_dir, "menu.wav"), menu())
    write(os.path.join(data_dir, "gun.wav"), shot(0.28, 110, 0.05, 0.9, 11))
    write(os.path.join(data_dir, "gun2.wav"), shot(0.55, 70, 0.11, 1.2, 12))
    write(os.path.join(data_dir, "dm.wav"), hurt())
    write(os.path.join(data_dir, "ban.wav"), metal_bang(21))
    write(os.path.join(data_dir, "crash1.wav"), glass(22))
    write(os.path.join(data_dir, "crash2.wav"), heavy_fall(23))


# The movie's sound track, built from the same pieces.
def movie_track(seconds):
    t = t_axis(seconds)
    x = np.zeros_like(t)

    def at(start, sig, gain=1.0):
        i = int(start * RATE)
        n = min(len(sig), len(x) - i)
        x[i:i + n] += gain * sig[:n]

    for k in range(3):
        bt = t_axis(0.06)
        at(0.1 + k * 0.22, np.sin(2 * np.pi * 1760 * bt) * env(bt, 0.002, 0.02), 0.3)
    at(0.95, metal_bang(31)[:int(RATE * 0.8)], 0.7)
    wt = t_axis(0.7)
    whir = np.sin(2 * np.pi * np.cumsum(60 + 80 * wt / 0.7) / RATE) * 0.4
    whir *= 0.5 + 0.5 * np.sin(2 * np.pi * 18 * wt)
    at(1.0, lowpass(whir, 600), 0.5)
    at(1.6, metal_bang(32)[:int(RATE * 0.6)], 0.8)
    ht = t_axis(1.4)
    hiss = highpass(noise(len(ht), 33), 2500) * env(ht, 0.05, 0.6)
    at(1.7, hiss, 0.35)
    hum = np.sin(2 * np.pi * 110 * t) * 0.12 * np.clip((t - 2.2) / 0.4, 0, 1)
    x += hum
    return normalise(x, 0.6)

#!/usr/bin/env python3
"""Draws the small icons of the transcode tab as PNG files (no outside art).

Run from the repository root: python3 tools/icons/draw_transcode_icons.py
Shapes are filled with 4x4 supersampling so edges come out smooth."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), '..', '..', 'resources', 'imgs')
SS = 4


def write_png(path, size, pixels):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw.extend(pixels[y * size + x])
    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def render(size, shapes):
    """shapes: list of (inside(x, y) in unit square -> bool, (r, g, b, a))."""
    pixels = []
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / size
                    y = (py + (sy + 0.5) / SS) / size
                    colour = None
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = c
                    if colour:
                        a = colour[3] / 255.0
                        acc[0] += colour[0] * a
                        acc[1] += colour[1] * a
                        acc[2] += colour[2] * a
                        acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                pixels.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha * 255)))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def thick_line(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


WHITE = (255, 255, 255, 255)
DARK = (0x33, 0x33, 0x33, 255)  # title icons sit on white discs
ACCENT = (0x4f, 0xa3, 0xe0, 255)
GREY = (0xc8, 0xc8, 0xc8, 255)
BLACK = (0x20, 0x20, 0x20, 255)

# A sheet with a folded corner.
sheet = polygon([(0.2, 0.08), (0.62, 0.08), (0.82, 0.28), (0.82, 0.92), (0.2, 0.92)])
fold = polygon([(0.62, 0.08), (0.62, 0.28), (0.82, 0.28)])

ICONS = {
    '001-file.png': (64, [(sheet, DARK), (fold, ACCENT)]),
    '004-document.png': (64, [(sheet, DARK), (fold, ACCENT)] +
                         [(rect(0.3, y, 0.72, y + 0.05), ACCENT) for y in (0.42, 0.56, 0.70)]),
    '001-up-arrow.png': (64, [(polygon([(0.5, 0.1), (0.85, 0.48), (0.62, 0.48), (0.62, 0.9),
                                        (0.38, 0.9), (0.38, 0.48), (0.15, 0.48)]), DARK)]),
    '002-video.png': (64, [(rect(0.08, 0.28, 0.66, 0.72), DARK),
                           (polygon([(0.68, 0.5), (0.92, 0.3), (0.92, 0.7)]), DARK),
                           (circle(0.24, 0.4, 0.05), ACCENT)]),
    '003-info.png': (64, [(circle(0.5, 0.5, 0.42), DARK), (circle(0.5, 0.3, 0.06), ACCENT),
                          (rect(0.45, 0.42, 0.55, 0.75), ACCENT)]),
    'branch-closed.png': (16, [(polygon([(0.35, 0.2), (0.75, 0.5), (0.35, 0.8)]), GREY)]),
    'branch-open.png': (16, [(polygon([(0.2, 0.35), (0.8, 0.35), (0.5, 0.75)]), GREY)]),
    'close-black-solid.png': (32, [(thick_line(0.25, 0.25, 0.75, 0.75, 0.14), BLACK),
                                   (thick_line(0.75, 0.25, 0.25, 0.75, 0.14), BLACK)]),
    'arrow_up_white.png': (16, [(polygon([(0.5, 0.3), (0.85, 0.7), (0.15, 0.7)]), WHITE)]),
}

for name, (size, shapes) in ICONS.items():
    write_png(os.path.join(OUT, name), size, render(size, shapes))
    print(name)

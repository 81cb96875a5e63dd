#!/usr/bin/env python3
"""Draws the small icons of the transcode tab as PNG files (no outside art).

Run from the repository root: python3 tools/icons/draw_transcode_icons.py"""
import os

from pngdraw import circle, polygon, rect, render, thick_line, write_png

OUT = os.path.join(os.path.dirname(__file__), '..', '..', 'resources', 'imgs')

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

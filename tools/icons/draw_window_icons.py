#!/usr/bin/env python3
"""Draws the icons of the download tab's header, the tab actions and the alarm
viewer's save action as PNG files (no outside art).

Run from the repository root: python3 tools/icons/draw_window_icons.py"""
import os

from pngdraw import minus, polygon, rect, render, thick_line, write_png

OUT = os.path.join(os.path.dirname(__file__), '..', '..', 'resources', 'imgs')

DARK = (0x33, 0x33, 0x33, 255)    # the download header's icon sits on a white disc
LIGHT = (0xf2, 0xf2, 0xf2, 255)   # the theme's primary text, for menus and the tab bar
ACCENT = (0x21, 0x96, 0xf3, 255)  # the theme's accent
PANEL = (0x27, 0x27, 0x27, 255)


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


# An arrow down into an open tray.
arrow = polygon([(0.40, 0.08), (0.60, 0.08), (0.60, 0.42), (0.78, 0.42), (0.50, 0.70),
                 (0.22, 0.42), (0.40, 0.42)])
tray = minus(rect(0.12, 0.58, 0.88, 0.90), rect(0.22, 0.58, 0.78, 0.80))

# A disk: its body with a cut corner, the shutter and the label.
disk = polygon([(0.10, 0.10), (0.74, 0.10), (0.90, 0.26), (0.90, 0.90), (0.10, 0.90)])
shutter = rect(0.26, 0.10, 0.64, 0.36)
slot = rect(0.50, 0.15, 0.58, 0.31)
label = rounded(0.22, 0.52, 0.78, 0.90, 0.04)

ICONS = {
    'download.png': (64, [(arrow, DARK), (tray, DARK)]),
    'addtab.png': (32, [(thick_line(0.5, 0.2, 0.5, 0.8, 0.13), LIGHT),
                        (thick_line(0.2, 0.5, 0.8, 0.5, 0.13), LIGHT)]),
    'closetab.png': (32, [(thick_line(0.27, 0.27, 0.73, 0.73, 0.12), LIGHT),
                          (thick_line(0.73, 0.27, 0.27, 0.73, 0.12), LIGHT)]),
    'save36.png': (36, [(disk, LIGHT), (shutter, PANEL), (slot, LIGHT), (label, ACCENT)]),
}

for name, (size, shapes) in ICONS.items():
    write_png(os.path.join(OUT, name), size, render(size, shapes))
    print(name)

#!/usr/bin/env python3
"""Skin artwork of the suite's windows, drawn from code: the same BMP bytes on every run.

    skin_artwork.py OUT_DIR      writes every picture as OUT_DIR/<name>.bmp and OUT_DIR/skins.rc
    skin_artwork.py --check      draws everything twice and compares (determinism)

One visual style for every window: a plum frame with rounded corners, a lavender title band,
a light grey body matching the forms' colour (240, 240, 240), a footer strip for the buttons,
lavender image buttons, round glyphs and marks. Every picture with a transparent colour keeps
it at pixel (1, 1) and in no opaque pixel; the script stops with an error otherwise.
"""
import math
import os
import struct
import sys

WHITE = (255, 255, 255)
MAIN_GREY = (106, 106, 106)

FRAME = (92, 64, 112)
FRAME_LIGHT = (150, 116, 170)
BAND_TOP = (238, 230, 244)
BAND_BOTTOM = (212, 196, 226)
BODY = (240, 240, 240)
BODY_EDGE = (250, 249, 251)
FOOTER_TOP = (232, 228, 237)
FOOTER_BOTTOM = (220, 214, 228)
INK = (250, 250, 252)


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Canvas:
    """Pixels start unset (transparent); drawing sets opaque colours."""

    def __init__(self, width, height, transparent):
        self.width, self.height, self.transparent = width, height, transparent
        self.pixels = [[None] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def blend(self, x, y, colour, alpha):
        """Blends over an opaque pixel; over a transparent one only when mostly covered."""
        if not (0 <= x < self.width and 0 <= y < self.height) or alpha <= 0:
            return
        under = self.pixels[y][x]
        if under is None:
            if alpha >= 0.5:
                self.pixels[y][x] = colour
            return
        self.pixels[y][x] = mix(under, colour, alpha)

    def fill(self, inside, colour_at):
        for y in range(self.height):
            row = self.pixels[y]
            for x in range(self.width):
                if inside(x, y):
                    row[x] = colour_at(x, y)

    def bmp(self):
        if self.transparent is not None:
            if self.pixels[1][1] is not None:
                raise SystemExit("pixel (1, 1) must hold the transparent colour")
            for y, row in enumerate(self.pixels):
                for x, colour in enumerate(row):
                    if colour == self.transparent:
                        raise SystemExit("opaque pixel (%d, %d) uses the transparent colour" % (x, y))
        elif any(colour is None for row in self.pixels for colour in row):
            raise SystemExit("an opaque picture has unset pixels")
        row_bytes = (self.width * 3 + 3) & ~3
        data = bytearray()
        for row in reversed(self.pixels):
            line = bytearray()
            for colour in row:
                r, g, b = colour if colour is not None else self.transparent
                line += bytes((b, g, r))
            line += b"\0" * (row_bytes - len(line))
            data += line
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return header + info + bytes(data)


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    """Pixel centre inside the rectangle [left, right) x [top, bottom) with rounded corners."""
    px, py = x + 0.5, y + 0.5
    if px < left or px > right or py < top or py > bottom:
        return False
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    return (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius


def rounded_distance(x, y, w, h, radius):
    """Distance of a pixel centre from the outline of the rounded rectangle, inside positive."""
    px, py = x + 0.5, y + 0.5
    cx = min(max(px, radius), w - radius)
    cy = min(max(py, radius), h - radius)
    if (cx, cy) != (px, py) and (px < radius or px > w - radius) and (py < radius or py > h - radius):
        return radius - math.hypot(px - cx, py - cy)
    return min(px, py, w - px, h - py)


def window_skin(w, h, band_height, footer_height, radius, transparent):
    c = Canvas(w, h, transparent)

    def colour(x, y):
        d = rounded_distance(x, y, w, h, radius)
        if d < 1.0:
            return FRAME
        if d < 2.0:
            return FRAME_LIGHT
        if y < band_height:
            base = mix(BAND_TOP, BAND_BOTTOM, y / max(band_height - 1, 1))
            # A soft sheen over the left of the band.
            return mix(base, (246, 240, 250), 0.35 * max(0.0, 1 - x / (w * 0.6)))
        if y < band_height + 1:
            return FRAME_LIGHT
        if y >= h - footer_height:
            if y == h - footer_height:
                return (206, 198, 216)
            return mix(FOOTER_TOP, FOOTER_BOTTOM, (y - (h - footer_height)) / max(footer_height, 1))
        if d < 3.0:
            return BODY_EDGE
        return BODY

    c.fill(lambda x, y: in_rounded_rect(x, y, 0, 0, w, h, radius), colour)
    return c


def main_skin():
    """The main window: a large rounded shape (cut by the 68-pixel band) with the Next button's base."""
    w, h = 594, 590
    c = window_skin(w, h, 40, 0, 56, MAIN_GREY)
    # A broad plum wave behind the Next button.
    for y in range(h):
        for x in range(w):
            if c.pixels[y][x] is None or y < 41:
                continue
            wave = 300 + 60 * math.sin(x / 95.0)
            if y > wave and rounded_distance(x, y, w, h, 56) > 3:
                t = (y - wave) / (h - wave)
                c.pixels[y][x] = mix((236, 228, 242), (214, 200, 228), t)
    draw_next_button(c, 428, 223, lit=False)
    return c


def draw_next_button(c, left, top, lit):
    """A round button of 165 x 170 with an arrow; lit for the highlight picture."""
    cx, cy, r = left + 82.5, top + 85.0, 74.0
    outer = (120, 72, 150) if lit else (150, 130, 168)
    inner_top = (214, 170, 236) if lit else (232, 226, 238)
    inner_bottom = (132, 74, 170) if lit else (196, 184, 208)
    for y in range(top, top + 170):
        for x in range(left, left + 165):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d > r + 0.5:
                continue
            alpha = min(1.0, r + 0.5 - d)
            if d > r - 5:
                colour = outer
            else:
                colour = mix(inner_top, inner_bottom, (y - (cy - r)) / (2 * r))
            c.blend(x, y, colour, alpha)
    # The arrow: a shaft and a head.
    arrow = INK if lit else (250, 248, 252)
    for y in range(top, top + 170):
        for x in range(left, left + 165):
            px, py = x + 0.5 - cx, y + 0.5 - cy
            shaft = -38 <= px <= 6 and abs(py) <= 11
            head = 0 <= px <= 38 and abs(py) <= 34 - px * 34 / 38
            if shaft or head:
                c.blend(x, y, arrow, 1.0)


def button_picture(w, h, lit):
    c = Canvas(w, h, WHITE)
    top, bottom = ((246, 236, 252), (206, 176, 226)) if lit else ((250, 250, 251), (214, 210, 222))
    border = (102, 51, 102) if lit else (140, 124, 156)

    def colour(x, y):
        d = rounded_distance(x, y, w, h, 7)
        if d < 1.0:
            return border
        t = y / (h - 1)
        base = mix(top, bottom, t)
        if y < h // 2:
            base = mix(base, (252, 251, 253), 0.25)
        return base

    c.fill(lambda x, y: in_rounded_rect(x, y, 0, 0, w, h, 7), colour)
    return c


def stroke(c, x0, y0, x1, y1, width, colour):
    """An anti-aliased line over opaque pixels."""
    for y in range(c.height):
        for x in range(c.width):
            px, py = x + 0.5, y + 0.5
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
            d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
            c.blend(x, y, colour, min(1.0, width / 2 + 0.5 - d))


def disc(c, cx, cy, r, colour, rim=None):
    for y in range(c.height):
        for x in range(c.width):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                c.set(x, y, rim if rim and d > r - 1.2 else mix(colour, (255, 255, 255), 0.25 * (1 - (y + 0.5 - cy + r) / (2 * r))))


def dot(c, cx, cy, r, colour):
    for y in range(c.height):
        for x in range(c.width):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            c.blend(x, y, colour, min(1.0, r + 0.5 - d))


def round_glyph(w, h, base, symbol):
    c = Canvas(w, h, WHITE)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 0.5
    disc(c, cx, cy, r, base, rim=mix(base, (0, 0, 0), 0.3))
    s = r / 7.0
    if symbol == "close":
        stroke(c, cx - 3 * s, cy - 3 * s, cx + 3 * s, cy + 3 * s, 1.8 * s, INK)
        stroke(c, cx - 3 * s, cy + 3 * s, cx + 3 * s, cy - 3 * s, 1.8 * s, INK)
    elif symbol == "info":
        dot(c, cx, cy - 3.4 * s, 1.2 * s, INK)
        stroke(c, cx, cy - 0.8 * s, cx, cy + 3.8 * s, 2.0 * s, INK)
    elif symbol == "help":
        for i in range(12):
            a0 = math.pi * (1.0 + i / 12 * 1.3)
            a1 = math.pi * (1.0 + (i + 1) / 12 * 1.3)
            stroke(c, cx + 2.6 * s * math.cos(a0), cy - 1.8 * s + 2.6 * s * math.sin(a0),
                   cx + 2.6 * s * math.cos(a1), cy - 1.8 * s + 2.6 * s * math.sin(a1), 1.7 * s, INK)
        stroke(c, cx + 0.9 * s, cy + 0.4 * s, cx, cy + 1.6 * s, 1.7 * s, INK)
        dot(c, cx, cy + 4.0 * s, 1.1 * s, INK)
    elif symbol == "check":
        stroke(c, cx - 3.6 * s, cy + 0.2 * s, cx - 1.0 * s, cy + 3.0 * s, 2.0 * s, INK)
        stroke(c, cx - 1.0 * s, cy + 3.0 * s, cx + 3.8 * s, cy - 3.2 * s, 2.0 * s, INK)
    elif symbol == "user":
        dot(c, cx, cy - 2.2 * s, 2.1 * s, INK)
        for y in range(h):
            for x in range(w):
                px, py = x + 0.5 - cx, y + 0.5 - (cy + 5.2 * s)
                if py <= 0 and math.hypot(px, py) <= 4.4 * s and math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r - 1.2:
                    c.set(x, y, INK)
    elif symbol == "alert":
        stroke(c, cx, cy - 4.0 * s, cx, cy + 1.2 * s, 2.0 * s, INK)
        dot(c, cx, cy + 3.8 * s, 1.2 * s, INK)
    elif symbol == "off":
        stroke(c, cx - 3.4 * s, cy, cx + 3.4 * s, cy, 2.0 * s, INK)
    return c


def attention():
    w, h = 21, 19
    c = Canvas(w, h, WHITE)
    apex, left, right = (10.5, 1.0), (1.0, 18.0), (20.0, 18.0)

    def inside(x, y, inset):
        px, py = x + 0.5, y + 0.5
        if py > left[1] - inset or py < apex[1] + inset * 2:
            return False
        half = (py - apex[1]) / (left[1] - apex[1]) * (right[0] - left[0]) / 2 - inset
        return abs(px - apex[0]) <= half

    c.fill(lambda x, y: inside(x, y, 0), lambda x, y: (150, 100, 10) if not inside(x, y, 1.3) else
           mix((255, 222, 90), (238, 176, 20), y / h))
    stroke(c, 10.5, 6.5, 10.5, 12.0, 2.2, (60, 40, 10))
    dot(c, 10.5, 15.2, 1.2, (60, 40, 10))
    return c


def bar(w, h, filled):
    c = Canvas(w, h, None)

    def colour(x, y):
        if x == 0 or y == 0 or x == w - 1 or y == h - 1:
            return (150, 136, 166)
        t = y / (h - 1)
        if filled:
            base = mix((150, 104, 186), (92, 54, 130), t)
            return mix(base, (236, 220, 246), 0.45 * max(0.0, 1 - 2 * t)) if t < 0.5 else base
        return mix((226, 224, 230), (250, 250, 251), t)

    c.fill(lambda x, y: True, colour)
    return c


def pictures():
    """name -> canvas, in resource order."""
    return [
        ("Form1", window_skin(500, 500, 28, 48, 10, WHITE)),
        ("Form7", window_skin(350, 330, 28, 54, 10, WHITE)),
        ("Form9", window_skin(330, 170, 28, 48, 10, WHITE)),
        ("MainSkin", main_skin()),
        ("MainNext", next_highlight()),
        ("Button120x30A", button_picture(120, 30, False)),
        ("Button120x30B", button_picture(120, 30, True)),
        ("MarkSystem", round_glyph(16, 16, (52, 110, 200), "check")),
        ("MarkUserChoice", round_glyph(16, 16, (56, 150, 84), "user")),
        ("MarkVirus", round_glyph(16, 16, (204, 48, 48), "alert")),
        ("TweakOn", round_glyph(16, 16, (56, 150, 84), "check")),
        ("TweakOff", round_glyph(16, 16, (150, 150, 156), "off")),
        ("InfoGlyph", round_glyph(15, 15, (112, 76, 142), "info")),
        ("HelpGlyph", round_glyph(15, 15, (112, 76, 142), "help")),
        ("CloseGlyph", round_glyph(15, 15, (170, 60, 90), "close")),
        ("MainInfoGlyph", round_glyph(17, 16, (112, 76, 142), "info")),
        ("MainHelpGlyph", round_glyph(17, 16, (112, 76, 142), "help")),
        ("MainCloseGlyph", round_glyph(17, 16, (170, 60, 90), "close")),
        ("Attention", attention()),
        ("BarEmpty", bar(378, 23, False)),
        ("BarFull", bar(378, 23, True)),
        ("SliderTrack", bar(304, 17, False)),
        ("SliderThumb", bar(24, 17, True)),
    ]


def next_highlight():
    c = Canvas(165, 170, WHITE)
    draw_next_button(c, 0, 0, lit=True)
    return c


def render():
    return [(name, canvas.bmp()) for name, canvas in pictures()]


def main():
    if sys.argv[1:] == ["--check"]:
        if render() != render():
            raise SystemExit("the artwork is not deterministic")
        return
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ["// Generated by tools/artwork/skin_artwork.py: the skin pictures as raw-data resources."]
    for name, data in render():
        path = os.path.join(out, name + ".bmp")
        with open(path, "wb") as f:
            f.write(data)
        lines.append('%s RCDATA "%s"' % (name, path.replace("\\", "/")))
    with open(os.path.join(out, "skins.rc"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

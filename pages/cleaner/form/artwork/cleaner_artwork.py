#!/usr/bin/env python3
"""The disk cleaner page's animation, drawn from code: the same bytes on every run.

    cleaner_artwork.py OUT.avi     writes the animation
    cleaner_artwork.py --check     draws it twice, compares, and reads the file back

Tuvora.avi is an uncompressed video the system's media control interface plays into the
page's 252 x 102 panel: RIFF "AVI " with a main header, one video stream of 32-bit
bottom-up BGRX frames ("00db" chunks) and an index (Wine draws 24-bit frames of this
size garbled on a 24-bit X screen; 32-bit ones come out right). 38 frames
at 10 a second, so the player's position counter reads 37 on the last one, where the page
rewinds it. A sheet flies from a folder into a bin, the lid shuts, the bin sparkles; the
last frame is the resting picture the page keeps after it played once. The background is
the forms' colour (240, 240, 240), so the panel shows no edge.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools", "artwork"))
import skin_artwork as art  # noqa: E402

WIDTH, HEIGHT = 252, 102
FRAMES = 38
FRAMES_PER_SECOND = 10

BACKGROUND = art.BODY
PLUM = (102, 51, 102)
FRAME = art.FRAME
LAVENDER = art.BAND_BOTTOM
LAVENDER_LIGHT = art.BAND_TOP
PAPER = (252, 252, 253)
INK_LINE = (176, 168, 186)
BIN_TOP = (176, 160, 192)
BIN_BOTTOM = (128, 108, 148)
SPARK = (238, 176, 20)
DOT_OFF = (214, 210, 222)

FLIGHT_FRAMES = 26  # frames 0..25: the sheet is on its way
LID_OPEN_UNTIL = 29  # the lid shuts from this frame on


def coverage(distance):
    """Share of a pixel inside a shape from the signed distance of its centre (inside negative)."""
    return min(1.0, max(0.0, 0.5 - distance))


def rounded_box_distance(px, py, cx, cy, half_w, half_h, radius):
    qx = abs(px - cx) - (half_w - radius)
    qy = abs(py - cy) - (half_h - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def paint(canvas, left, top, right, bottom, distance, colour_at):
    """Blends colour_at over the pixels whose centres the shape covers, inside its box only."""
    for y in range(max(0, int(top) - 1), min(canvas.height, int(math.ceil(bottom)) + 1)):
        for x in range(max(0, int(left) - 1), min(canvas.width, int(math.ceil(right)) + 1)):
            a = coverage(distance(x + 0.5, y + 0.5))
            if a > 0:
                canvas.blend(x, y, colour_at(x, y), a)


def box(canvas, cx, cy, half_w, half_h, radius, colour, outline=None, shade=None):
    def distance(px, py):
        return rounded_box_distance(px, py, cx, cy, half_w, half_h, radius)

    def fill(x, y):
        if shade is None:
            return colour
        return art.mix(colour, shade, (y + 0.5 - (cy - half_h)) / (2 * half_h))

    bounds = (cx - half_w, cy - half_h, cx + half_w, cy + half_h)
    if outline is not None:
        paint(canvas, *bounds, distance, lambda x, y: outline)
        half_w, half_h, radius = half_w - 1.2, half_h - 1.2, max(0.0, radius - 1.2)
    paint(canvas, *bounds, distance if outline is None else
          (lambda px, py: rounded_box_distance(px, py, cx, cy, half_w, half_h, radius)), fill)


def line(canvas, x0, y0, x1, y1, width, colour):
    def distance(px, py):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
        return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - width / 2

    pad = width / 2 + 1
    paint(canvas, min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad, distance,
          lambda x, y: colour)


def disc(canvas, cx, cy, r, colour):
    paint(canvas, cx - r, cy - r, cx + r, cy + r, lambda px, py: math.hypot(px - cx, py - cy) - r,
          lambda x, y: colour)


def folder(canvas):
    cx, cy = 50, 58
    box(canvas, cx - 14, cy - 22, 14, 6, 3, LAVENDER, outline=FRAME)  # the tab
    box(canvas, cx, cy, 30, 20, 4, LAVENDER_LIGHT, outline=FRAME, shade=LAVENDER)
    line(canvas, cx - 26, cy - 10, cx + 26, cy - 10, 1.2, art.FRAME_LIGHT)


def sheet(canvas, cx, cy, scale):
    half_w, half_h = 11 * scale, 14 * scale
    box(canvas, cx, cy, half_w, half_h, 2 * scale, PAPER, outline=FRAME)
    for i in range(4):
        y = cy - half_h + (6 + 5 * i) * scale
        line(canvas, cx - half_w + 4 * scale, y, cx + half_w - (4 + 3 * (i % 2)) * scale, y, 1.4 * scale, INK_LINE)


BIN_X, BIN_TOP_Y, BIN_BOTTOM_Y = 202, 46, 88


def bin_lid(canvas, lid_open):
    # Tilted up and back while the sheet comes, flat once it is in.
    angle = -0.55 if lid_open else 0.0
    hinge_x, hinge_y = BIN_X + 23, BIN_TOP_Y - 3
    length = 48
    end_x = hinge_x - length * math.cos(angle)
    end_y = hinge_y + length * math.sin(angle)
    line(canvas, hinge_x, hinge_y, end_x, end_y, 5.0, FRAME)
    line(canvas, hinge_x - 1, hinge_y, end_x + 1, end_y, 2.4, BIN_TOP)
    mid_x, mid_y = (hinge_x + end_x) / 2, (hinge_y + end_y) / 2
    box(canvas, mid_x, mid_y - 4, 5, 2.5, 1.5, FRAME)


def bin_body(canvas):
    cx, top, bottom = BIN_X, BIN_TOP_Y, BIN_BOTTOM_Y

    # The body narrows towards its foot; ribs run down it.
    def distance(px, py):
        t = (py - top) / (bottom - top)
        half = 21 - 4 * min(max(t, 0.0), 1.0)
        return max(abs(px - cx) - half, top - py, py - bottom)

    paint(canvas, cx - 22, top, cx + 22, bottom, distance, lambda x, y: FRAME)
    paint(canvas, cx - 22, top, cx + 22, bottom, lambda px, py: distance(px, py) + 1.4,
          lambda x, y: art.mix(BIN_TOP, BIN_BOTTOM, (y - top) / (bottom - top)))
    for offset in (-10, 0, 10):
        line(canvas, cx + offset, top + 7, cx + offset * 0.85, bottom - 6, 2.0, art.mix(BIN_BOTTOM, FRAME, 0.4))


def sparkle(canvas, cx, cy, size):
    line(canvas, cx - size, cy, cx + size, cy, 1.6, SPARK)
    line(canvas, cx, cy - size, cx, cy + size, 1.6, SPARK)
    disc(canvas, cx, cy, size * 0.35, (255, 236, 150))


def progress_dots(canvas, frame):
    lit = frame * 5 // FRAMES
    for i in range(5):
        disc(canvas, 106 + 10 * i, 94, 2.6, PLUM if i == lit else DOT_OFF)


def draw_frame(frame):
    canvas = art.Canvas(WIDTH, HEIGHT, None)
    canvas.fill(lambda x, y: True, lambda x, y: BACKGROUND)
    folder(canvas)
    bin_lid(canvas, lid_open=frame < LID_OPEN_UNTIL)
    if frame < FLIGHT_FRAMES:
        # Out of the folder, over an arc, down into the open bin (its body hides the
        # sheet's lower part), shrinking on the way.
        t = frame / (FLIGHT_FRAMES - 1)
        x = 56 + (BIN_X - 4 - 56) * math.sin(t * math.pi / 2)
        y = 42 - 26 * math.sin(math.pi * t) + 16 * t * t
        sheet(canvas, x, y, 1.0 - 0.4 * t)
    bin_body(canvas)
    if frame >= LID_OPEN_UNTIL:
        # Three sparks around the shut bin, growing and settling.
        grow = min(1.0, (frame - LID_OPEN_UNTIL + 1) / 4)
        for sx, sy, size in ((174, 32, 5.0), (232, 26, 6.5), (238, 58, 4.0)):
            sparkle(canvas, sx, sy, size * grow)
    progress_dots(canvas, frame)
    return canvas


BITS_PER_PIXEL = 32


def frame_bytes(canvas):
    data = bytearray()
    for row in reversed(canvas.pixels):
        for r, g, b in row:
            data += bytes((b, g, r, 0))
    return bytes(data)


def chunk(tag, payload):
    padded = payload + (b"\0" if len(payload) % 2 else b"")
    return tag + struct.pack("<I", len(payload)) + padded


def avi(frames):
    frame_size = len(frames[0])
    microseconds = 1000000 // FRAMES_PER_SECOND
    avih = struct.pack("<10I4I", microseconds, frame_size * FRAMES_PER_SECOND, 0, 0x10, len(frames), 0, 1,
                       frame_size, WIDTH, HEIGHT, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, FRAMES_PER_SECOND, 0, len(frames),
                       frame_size, 0xFFFFFFFF, 0, 0, 0, WIDTH, HEIGHT)
    strf = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, BITS_PER_PIXEL, 0, frame_size, 0, 0, 0, 0)
    strl = b"LIST" + struct.pack("<I", 4 + len(chunk(b"strh", strh)) + len(chunk(b"strf", strf))) + b"strl" + \
        chunk(b"strh", strh) + chunk(b"strf", strf)
    hdrl_body = b"hdrl" + chunk(b"avih", avih) + strl
    hdrl = b"LIST" + struct.pack("<I", len(hdrl_body)) + hdrl_body
    movi_body = bytearray(b"movi")
    index = bytearray()
    for data in frames:
        index += b"00db" + struct.pack("<III", 0x10, len(movi_body), len(data))
        movi_body += chunk(b"00db", data)
    movi = b"LIST" + struct.pack("<I", len(movi_body)) + bytes(movi_body)
    body = b"AVI " + hdrl + movi + chunk(b"idx1", bytes(index))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def render():
    return avi([frame_bytes(draw_frame(f)) for f in range(FRAMES)])


def chunks_of(data, start, end):
    """(tag, payload start, payload size) of each chunk in data[start:end]; stops on a chunk that overruns."""
    at = start
    while at + 8 <= end:
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if size > end - at - 8:
            raise SystemExit("chunk %r overruns its list" % tag)
        yield tag, at + 8, size
        at += 8 + size + (size & 1)


def read_back(data):
    """The header's frame count and size, the stream's depth and compression, and the count of
    frame chunks, as a player walks the file; stops on a malformed one."""
    if data[:4] != b"RIFF" or data[8:12] != b"AVI " or struct.unpack_from("<I", data, 4)[0] != len(data) - 8:
        raise SystemExit("not a whole RIFF AVI file")
    header = stream = None
    frame_chunks = 0
    for tag, at, size in chunks_of(data, 12, len(data)):
        if tag != b"LIST":
            continue
        kind = data[at:at + 4]
        for inner, inner_at, inner_size in chunks_of(data, at + 4, at + size):
            if kind == b"hdrl" and inner == b"avih":
                header = struct.unpack_from("<10I", data, inner_at)
            elif kind == b"hdrl" and inner == b"LIST" and data[inner_at:inner_at + 4] == b"strl":
                for leaf, leaf_at, _ in chunks_of(data, inner_at + 4, inner_at + inner_size):
                    if leaf == b"strf":
                        stream = struct.unpack_from("<IiiHHI", data, leaf_at)
            elif kind == b"movi" and inner == b"00db":
                frame_chunks += 1
    if header is None or stream is None:
        raise SystemExit("no main header or stream format")
    return header[4], header[8], header[9], stream[4], stream[5], frame_chunks


def main():
    if sys.argv[1:] == ["--check"]:
        first = render()
        if first != render():
            raise SystemExit("the animation is not deterministic")
        frames, width, height, bits, compression, chunks = read_back(first)
        if (frames, chunks) != (FRAMES, FRAMES) or width > 252 or height > 102 or (bits, compression) != (BITS_PER_PIXEL, 0):
            raise SystemExit("unexpected animation: %r" % ((frames, chunks, width, height, bits, compression),))
        return
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(render())


if __name__ == "__main__":
    main()

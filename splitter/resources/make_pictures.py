#!/usr/bin/env python3
"""Draws Velkan's pictures: the program icon (16, 24, 32, 40, 48, 64 and 256 px: the sizes
Windows asks for at 100, 150 and 200 %) and the pictures of the About box (73x57) and of the
welcome panel (71x57).

The motif is a sheet of paper cut into three parts that stack up, shifted. Shapes are described
in pixel coordinates and rendered with 8x8 supersampling into straight (not premultiplied)
RGBA; the icon is written as a 32-bit ICO (its 256-pixel image as PNG, as Windows stores it),
the pictures as 32-bit BMPs whose alpha the program
blends onto the window colour when it loads them.

Run from anywhere: python3 make_pictures.py  (writes next to this script).
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 8  # samples per pixel along each axis

NAVY = (31, 58, 104, 255)
PAPER = (255, 255, 255, 255)
PAPER_SHADE = (226, 234, 246, 255)
INK = (150, 170, 204, 255)
CUT = (232, 112, 32, 255)
ARROW = (62, 124, 196, 255)
HEART = (214, 40, 60, 255)
HEART_DARK = (140, 20, 36, 255)


# --- shapes: functions (x, y) -> bool, in pixel coordinates (y down) -------------------------

def convex(points):
    """Inside test of a convex polygon given in any winding."""
    n = len(points)
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1]
               for i in range(n))
    sign = 1 if area > 0 else -1

    def inside(x, y):
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if sign * ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) < 0:
                return False
        return True
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def heart(cx, cy, size):
    """The classic implicit heart, its width about 2.3 * size, point down."""
    def inside(x, y):
        u = (x - cx) / size
        v = -(y - cy) / size
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return inside


# --- the motif -----------------------------------------------------------------------------

def sheet_piece(x0, y0, x1, y1, fold, stroke, lines, line_step):
    """Layers of one piece of paper: outline, fill, folded corner, lines of text."""
    if fold:
        outline = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
        inner = [(x0 + stroke, y0 + stroke), (x1 - fold - stroke * 0.4, y0 + stroke),
                 (x1 - stroke, y0 + fold + stroke * 0.4), (x1 - stroke, y1 - stroke),
                 (x0 + stroke, y1 - stroke)]
    else:
        outline = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        inner = [(x0 + stroke, y0 + stroke), (x1 - stroke, y0 + stroke),
                 (x1 - stroke, y1 - stroke), (x0 + stroke, y1 - stroke)]
    layers = [(convex(outline), NAVY), (convex(inner), PAPER)]
    if fold:
        corner = [(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]
        layers.append((convex(corner), NAVY))
        f = stroke
        corner_in = [(x1 - fold + f, y0 + f * 2.4), (x1 - fold + f, y0 + fold - f),
                     (x1 - f * 2.4, y0 + fold - f)]
        layers.append((convex(corner_in), PAPER_SHADE))
    if lines:
        left, right = x0 + stroke + line_step * 0.9, x1 - stroke - line_step * 0.9
        y = y0 + stroke + line_step * (1.6 if fold else 0.9)
        while y + line_step * 0.45 <= y1 - stroke - line_step * 0.5:
            r = right - (fold if fold and y < y0 + fold + stroke else 0)
            layers.append((rect(left, y, r, y + line_step * 0.45), INK))
            y += line_step
    return layers


def stacked_parts(x0, y0, width, height, shift, gap, stroke, lines, line_step, fold):
    """A sheet cut into three parts, each part shifted right of the one above."""
    part_h = round((height - 2 * gap) / 3.0)
    fold = min(fold, round(part_h * 0.45))
    layers = []
    for i in range(3):
        top = y0 + i * (part_h + gap)
        left = x0 + i * shift
        layers += sheet_piece(left, top, left + width, top + part_h, fold if i == 0 else 0,
                              stroke, lines, line_step)
    # orange marks where the cuts went
    for i in (1, 2):
        y = y0 + i * (part_h + gap) - gap / 2.0
        layers.append((rect(x0 - stroke * 1.5, y - stroke * 0.5, x0 + stroke * 0.5,
                            y + stroke * 0.5), CUT))
    return layers


def arrow(x0, x1, cy, shaft, head):
    return union(rect(x0, cy - shaft / 2.0, x1 - head, cy + shaft / 2.0),
                 convex([(x1 - head, cy - head), (x1, cy), (x1 - head, cy + head)]))


# --- rendering and files --------------------------------------------------------------------

def render(width, height, layers, ss=SS):
    """Straight RGBA rows, top row first; ss x ss samples per pixel."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    x = px + (sx + 0.5) / ss
                    y = py + (sy + 0.5) / ss
                    # composite the layers that cover this sample, bottom to top
                    c = [0.0, 0.0, 0.0, 0.0]  # premultiplied
                    for shape, (r, g, b, a) in layers:
                        if shape(x, y):
                            al = a / 255.0
                            c = [r * al + c[0] * (1 - al), g * al + c[1] * (1 - al),
                                 b * al + c[2] * (1 - al), al + c[3] * (1 - al)]
                    for k in range(4):
                        acc[k] += c[k]
            n = ss * ss
            a = acc[3] / n
            if a <= 0:
                row.append((240, 240, 240, 0))
            else:
                row.append(tuple(int(round(acc[k] / n / a)) for k in range(3)) +
                           (int(round(a * 255)),))
        rows.append(row)
    return rows


def dib(rows, with_mask):
    """BITMAPINFOHEADER + 32-bit bottom-up BGRA pixels (+ AND mask for icons)."""
    h, w = len(rows), len(rows[0])
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2 if with_mask else h, 1, 32, 0, 0,
                         2835, 2835, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask = b""
    if with_mask:
        stride = ((w + 31) // 32) * 4
        for row in reversed(rows):
            bits = bytearray(stride)
            for x, p in enumerate(row):
                if p[3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(bits)
    return header + pixels + mask


def write_bmp(path, rows):
    body = dib(rows, False)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 54) + body)


def png(rows):
    """The rows as an 8-bit RGBA PNG."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_ico(path, images):
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for rows in images:
        size = len(rows)
        blob = png(rows) if size >= 256 else dib(rows, True)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob),
                               offset)
        blobs += blob
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + entries + blobs)


ICON_SIZES = (16, 24, 32, 40, 48, 64, 256)


def icon(size):
    # Drawn on a 16-unit grid; edges fall on whole pixels at every size, so they stay crisp.
    s = size / 16.0

    def px(v):
        return int(round(v * s))
    # One grid unit thick up to 64 px; the large icon keeps finer lines, so it shows the text.
    stroke = max(1, int(round(s if size <= 64 else s / 2)))
    layers = stacked_parts(px(2), px(1), px(9), px(14), px(2), max(1, px(1)), stroke,
                           size >= 32, 2.4 * s, px(5))
    return render(size, size, layers, SS if size <= 48 else 4)


def about_picture():
    # 73x57, placed 4 pixels above the box's top and overlapping the first line of text below:
    # the drawing keeps to rows 6 to 48.
    w, h = 73, 57
    layers = sheet_piece(4, 6, 26, 48, 6, 2, True, 4.5)
    layers.append((arrow(30, 42, 27, 4, 6), ARROW))
    layers += stacked_parts(46, 6, 19, 42, 3, 2, 2, True, 4.0, 5)
    return render(w, h, layers)


def welcome_picture():
    # 71x57: the cut sheet with a heart in front of it.
    w, h = 71, 57
    layers = stacked_parts(10, 4, 30, 49, 4, 3, 2, True, 4.5, 7)
    layers.append((heart(49, 39, 10.5), HEART_DARK))
    layers.append((heart(49, 39, 9.0), HEART))
    layers.append((ellipse(44, 34, 3.2, 2.2), (255, 255, 255, 110)))
    return render(w, h, layers)


def main():
    write_ico(os.path.join(HERE, "velkan.ico"), [icon(size) for size in ICON_SIZES])
    write_bmp(os.path.join(HERE, "about.bmp"), about_picture())
    write_bmp(os.path.join(HERE, "welcome.bmp"), welcome_picture())


if __name__ == "__main__":
    main()

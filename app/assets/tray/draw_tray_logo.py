# Draws Korvel's black-and-white mark for the tray, the application icon's
# shape in two tones: a clip card with its tab on a black rounded tile, 64 x 64
# pixels with anti-aliased edges, written as a PNG with the standard library
# only, and the tray.qrc that lists it. Run from this folder: python3 draw_tray_logo.py .
import math, struct, sys, zlib

SIZE, SAMPLES = 64, 4


def in_rounded_square(x, y):
    m, r = 2.0, 14.0
    lo, hi = m + r, SIZE - m - r
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and m <= x <= SIZE - m and m <= y <= SIZE - m


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return math.hypot(x - px, y - py) <= half_width


def in_rounded_rect(x, y, x0, y0, x1, y1, r):
    cx, cy = min(max(x, x0 + r), x1 - r), min(max(y, y0 + r), y1 - r)
    return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_letter(x, y):
    """White parts: the card and its tab, less the card's three text rows and dot."""
    card = in_rounded_rect(x, y, 18, 17, 46, 52, 5)
    tab = in_rounded_rect(x, y, 25, 11, 39, 20, 3.5)
    rows = (in_rounded_rect(x, y, 23, 26, 41, 29.5, 1.75) or in_rounded_rect(x, y, 23, 33, 36, 36.5, 1.75)
            or in_rounded_rect(x, y, 23, 40, 38, 43.5, 1.75))
    return (card and not rows) or tab


def pixel(px, py):
    square = letter = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x, y = px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES
            if in_rounded_square(x, y):
                square += 1
                letter += in_letter(x, y)
    n = SAMPLES * SAMPLES
    alpha = square / n
    if square == 0:
        return (0, 0, 0, 0)
    grey = round(255 * letter / square)
    return (grey, grey, grey, round(255 * alpha))


def png(rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


out = sys.argv[1] if len(sys.argv) > 1 else "."
with open(f"{out}/korvel-bw-logo.png", "wb") as f:
    f.write(png([[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]))
with open(f"{out}/tray.qrc", "w") as f:
    f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/assets">\n'
            '    <file>korvel-bw-logo.png</file>\n  </qresource>\n</RCC>\n')

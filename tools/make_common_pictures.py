#!/usr/bin/env python3
"""Draws the small pictures of the common dialogs and buttons (PNG, RGBA) into src/common/res.

Run from the repository root; the generated files are committed next to the resource file.
Shapes are rasterised with 4 x 4 supersampling so the edges are smooth.
"""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "common", "res")


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def render(size, layers):
    """layers: list of (inside(x, y) -> bool, (r, g, b)) painted in order."""
    w, h = size
    pixels = []
    n = 4
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    fx, fy = x + (sx + 0.5) / n, y + (sy + 0.5) / n
                    colour = None
                    for inside, rgb in layers:
                        if inside(fx, fy):
                            colour = rgb
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            cover = acc[3]
            if cover:
                pixels.append((round(acc[0] / cover), round(acc[1] / cover), round(acc[2] / cover),
                               round(255 * cover / (n * n))))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r1, r2):
    return lambda x, y: r1 * r1 <= (x - cx) ** 2 + (y - cy) ** 2 <= r2 * r2


def polyline(points, width):
    def inside(x, y):
        return any(seg_dist(x, y, *points[i], *points[i + 1]) <= width / 2 for i in range(len(points) - 1))
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def tick(s, rgb, width):
    return [(polyline([(0.18 * s, 0.52 * s), (0.42 * s, 0.76 * s), (0.84 * s, 0.26 * s)], width), rgb)]


def cross(s, rgb, width, margin=0.22):
    a, b = margin * s, (1 - margin) * s
    return [(polyline([(a, a), (b, b)], width), rgb), (polyline([(a, b), (b, a)], width), rgb)]


def pictures():
    green, red, blue, white = (0, 150, 60), (200, 30, 30), (30, 90, 200), (255, 255, 255)
    yield "bitmap106.png", (18, 18), tick(18, green, 3.0)
    yield "bitmap103.png", (18, 18), [(circle(9, 9, 8.5), red)] + cross(18, white, 2.4, 0.3)
    yield "ok.png", (24, 24), tick(24, green, 3.6)
    yield "cancel.png", (24, 24), cross(24, red, 3.6)
    yield "tick.png", (16, 16), tick(16, green, 2.6)
    yield "info.png", (64, 64), [(circle(32, 32, 30), blue), (rect(28, 27, 36, 50), white),
                                 (circle(32, 18, 5), white)]
    # The wait picture: a clock face with its hands at ten past ten.
    yield "wait.png", (105, 105), [(circle(52.5, 52.5, 50), blue), (circle(52.5, 52.5, 43), white),
                                    (polyline([(52.5, 52.5), (52.5, 20)], 6), blue),
                                    (polyline([(52.5, 52.5), (75, 62)], 6), blue), (circle(52.5, 52.5, 5), red)]
    # Drag-copy cursor: arrow with a plus box; hot spot at the arrow's tip (0, 0).
    arrow = [(0.5, 0.5), (0.5, 17), (4.5, 13), (7.5, 20), (10, 19), (7, 12.5), (12.5, 12.5), (0.5, 0.5)]

    def arrow_inside(x, y):
        inside = False
        for i in range(len(arrow) - 1):
            (ax, ay), (bx, by) = arrow[i], arrow[i + 1]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return inside
    yield "drag_copy.png", (32, 32), [(polyline(arrow, 2.0), (0, 0, 0)), (arrow_inside, white),
                                       (rect(14, 18, 26, 30), (0, 0, 0)), (rect(15, 19, 25, 29), white),
                                       (rect(19, 20.5, 21, 27.5), (0, 0, 0)), (rect(16.5, 23, 23.5, 25), (0, 0, 0))]

    # Search button pictures (normal, mouse-over, pressed) and the menu's "Find": a magnifier.
    def magnifier(s, glass, handle):
        return [(ring(0.4 * s, 0.4 * s, 0.2 * s, 0.3 * s), glass),
                (polyline([(0.62 * s, 0.62 * s), (0.9 * s, 0.9 * s)], 0.14 * s), handle)]
    yield "search1.png", (20, 20), magnifier(20, (60, 110, 170), (90, 60, 30))
    yield "search2.png", (20, 20), magnifier(20, (30, 120, 230), (150, 90, 30))
    yield "search3.png", (20, 20), magnifier(20, (20, 70, 140), (70, 45, 20))
    yield "Find.png", (16, 16), magnifier(16, blue, (90, 60, 30))
    # The menu's Excel export: a green sheet with a white X.
    yield "Excel2.png", (16, 16), [(rect(1, 1, 15, 15), (30, 115, 70))] + cross(16, white, 2.2, 0.28)
    # The lookup pop-up's OK button, normal and mouse-over.
    yield "ok1_small.png", (16, 16), tick(16, green, 2.6)
    yield "ok2_small.png", (16, 16), tick(16, (40, 200, 90), 2.8)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, size, layers in pictures():
        write_png(os.path.join(OUT, name), size[0], size[1], render(size, layers))
        print(name, file=sys.stderr)


if __name__ == "__main__":
    main()

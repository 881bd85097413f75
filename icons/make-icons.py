#!/usr/bin/env python3
"""Draws the Quorl brand picture and writes every icon file the bundle and the pages use.

Run once from the project root when the picture changes; the files it writes are kept in
the repository, so the build needs neither this script nor Python.
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUPERSAMPLE = 4

# A deep indigo top-left fading into teal bottom-right.
TOP = (49, 46, 129)
BOTTOM = (13, 148, 136)


def inside_rounded_square(x, y, size):
    radius = size * 0.22
    margin = size * 0.04
    lo, hi = margin + radius, size - margin - radius
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def inside_mark(x, y, size):
    """A ring with a short diagonal tail: the letter of the brand."""
    cx = cy = size * 0.47
    outer, inner = size * 0.28, size * 0.185
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if inner * inner <= d2 <= outer * outer:
        return True
    # Tail from the ring's lower right towards the corner.
    ax, ay = cx + size * 0.12, cy + size * 0.12
    bx, by = cx + size * 0.30, cy + size * 0.30
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    px, py = ax + t * vx, ay + t * vy
    return (x - px) ** 2 + (y - py) ** 2 <= (size * 0.05) ** 2


def draw(size):
    rows = []
    step = 1.0 / SUPERSAMPLE
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = px + (sx + 0.5) * step
                    y = py + (sy + 0.5) * step
                    if not inside_rounded_square(x, y, size):
                        continue
                    if inside_mark(x, y, size):
                        colour = (255, 255, 255)
                    else:
                        t = (x + y) / (2.0 * size)
                        colour = tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3))
                    r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            samples = SUPERSAMPLE * SUPERSAMPLE
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / samples)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def icns(pngs):
    kinds = {16: b"icp4", 32: b"icp5", 64: b"icp6", 128: b"ic07", 256: b"ic08", 512: b"ic09"}
    body = b"".join(kinds[size] + struct.pack(">I", len(data) + 8) + data
                    for size, data in sorted(pngs.items()))
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(pngs):
    sizes = sorted(pngs)
    offset = 6 + 16 * len(sizes)
    directory, images = b"", b""
    for size in sizes:
        data = pngs[size]
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    return struct.pack("<HHH", 0, 1, len(sizes)) + directory + images


def main():
    pngs = {size: png(size, draw(size)) for size in (16, 32, 48, 64, 128, 256)}
    outputs = {
        "icons/32x32.png": pngs[32],
        "icons/128x128.png": pngs[128],
        "icons/128x128@2x.png": pngs[256],
        "icons/icon.icns": icns({s: pngs[s] for s in (16, 32, 64, 128, 256)}),
        "icons/icon.ico": ico({s: pngs[s] for s in (16, 32, 48, 256)}),
        "frontend/icon.png": pngs[128],
    }
    for name, data in outputs.items():
        with open(os.path.join(ROOT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()

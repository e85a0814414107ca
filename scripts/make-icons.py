#!/usr/bin/env python3
"""Draws the program's pictures as XPM pixel art: the 32x32, 16-colour application icon and the
18x18 close picture of the Close button. Run it after changing a drawing here; its output is kept
in the repository and built into the program.

The application icon is a night sky in a round frame: a golden crescent moon and four stars. The
close picture is an open door under a green exit lamp.
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The 16 colours of the classic palette, by the letter each picture uses for it.
PALETTE = {
    "k": "#000000", "m": "#800000", "G": "#008000", "o": "#808000",
    "n": "#000080", "p": "#800080", "t": "#008080", "s": "#C0C0C0",
    "d": "#808080", "r": "#FF0000", "g": "#00FF00", "y": "#FFFF00",
    "b": "#0000FF", "f": "#FF00FF", "a": "#00FFFF", "w": "#FFFFFF",
}


def xpm(name, rows):
    used = sorted({c for row in rows for c in row})
    colors = [f'"{c} c {"None" if c == "." else PALETTE[c]}",' for c in used]
    lines = [f'"{row}",' for row in rows]
    lines[-1] = lines[-1].rstrip(",")
    header = f'"{len(rows[0])} {len(rows)} {len(used)} 1",'
    return "\n".join(["/* XPM */", f"static const char *{name}[] = {{", header, *colors, *lines,
                      "};", ""])


def png(rows):
    """The picture as an RGBA PNG, transparent where the XPM has no colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b""
    for row in rows:
        raw += b"\0" + b"".join(
            b"\0\0\0\0" if c == "." else bytes.fromhex(PALETTE[c][1:]) + b"\xff" for c in row)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def inside_polygon(x, y, points):
    result = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            result = not result
    return result


def star(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    return [(cx + (outer if i % 2 == 0 else inner) * math.cos(turn + i * math.pi / points),
             cy + (outer if i % 2 == 0 else inner) * math.sin(turn + i * math.pi / points))
            for i in range(2 * points)]


# Shapes shared by the pixel icon and the scalable one, in a 32-unit square.
SKY = (16, 16, 15.5)
MOON = (13.5, 16.5, 9.5)
MOON_BITE = (18.0, 13.0, 8.0)
STARS = [star(24.0, 22.5, 3.6, 1.5), star(23.5, 8.0, 2.6, 1.1), star(8.0, 8.0, 2.2, 0.9, 4),
         star(26.5, 14.5, 1.6, 0.7, 4)]


def in_circle(x, y, circle, grow=0.0):
    cx, cy, r = circle
    return (x - cx) ** 2 + (y - cy) ** 2 <= (r + grow) ** 2


def application_icon():
    rows = []
    for py in range(32):
        row = ""
        for px in range(32):
            x, y = px + 0.5, py + 0.5
            if not in_circle(x, y, SKY):
                c = "."
            elif not in_circle(x, y, SKY, -1.2):
                c = "y"  # golden rim
            elif in_circle(x, y, MOON) and not in_circle(x, y, MOON_BITE):
                c = "y" if in_circle(x, y, MOON, -1.0) and not in_circle(x, y, MOON_BITE, 1.0) \
                    else "o"
            elif any(inside_polygon(x, y, s) for s in STARS):
                c = "w"
            else:
                c = "n"
            row += c
        rows.append(row)
    return rows


def crescent_path():
    """The moon less its bite, as one path: along the moon's rim outside the bite, then back along
    the bite's rim inside the moon."""
    (x1, y1, r1), (x2, y2, r2) = MOON, MOON_BITE
    d = math.hypot(x2 - x1, y2 - y1)
    a = (r1 * r1 - r2 * r2 + d * d) / (2 * d)
    h = math.sqrt(r1 * r1 - a * a)
    mx, my = x1 + a * (x2 - x1) / d, y1 + a * (y2 - y1) / d
    px, py = -(y2 - y1) / d * h, (x2 - x1) / d * h
    (ax, ay), (bx, by) = (mx + px, my + py), (mx - px, my - py)
    return (f"M {ax:.2f},{ay:.2f} A {r1} {r1} 0 1 1 {bx:.2f},{by:.2f} "
            f"A {r2} {r2} 0 0 0 {ax:.2f},{ay:.2f} Z")


def application_svg():
    def poly(points):
        return " ".join(f"{x:.2f},{y:.2f}" for x, y in points)
    sx, sy, sr = SKY
    stars = "\n".join(f'  <polygon points="{poly(s)}" fill="#FFFFFF" stroke="none"/>' for s in STARS)
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <circle cx="{sx}" cy="{sy}" r="{sr - 0.6}" fill="#000080" stroke="#FFFF00" stroke-width="1.2"/>
  <path d="{crescent_path()}" fill="#FFFF00" stroke="#808000" stroke-width="0.8"/>
{stars}
</svg>
'''


# Drawn by hand: the lamp's case (k) with its green light, the door frame (d, k) around the dark
# opening, and the door leaf (o) swung open towards the viewer on its left-hand hinges, with its
# knob (y).
CLOSE = [
    "..................",
    "......kkkkkk......",
    "......kgggGk......",
    "......kkkkkk......",
    "..................",
    "...kk.dddddddddd..",
    "...kok.kkkkkkkkd..",
    "...kook.kkkkkkkd..",
    "...kook.kkkkkkkd..",
    "...kook.kkkkkkkd..",
    "...kyok.kkkkkkkd..",
    "...kyok.kkkkkkkd..",
    "...kook.kkkkkkkd..",
    "...kook.kkkkkkkd..",
    "...kook.kkkkkkkd..",
    "...kok.kkkkkkkkd..",
    "...kk.dddddddddd..",
    "..................",
]


def ico(png_bytes, size=32):
    """A Windows icon holding one PNG picture, as Windows Vista and later read it."""
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png_bytes), 6 + 16)
    return header + entry + png_bytes


def icns(png_bytes):
    """A macOS icon family holding one 32x32 PNG picture (type icp5)."""
    element = b"icp5" + struct.pack(">I", 8 + len(png_bytes)) + png_bytes
    return b"icns" + struct.pack(">I", 8 + len(element)) + element


def main():
    icon_png = png(application_icon())
    outputs = {
        os.path.join("ui", "horoscope.xpm"): xpm("horoscope_icon", application_icon()),
        os.path.join("packaging", "horoscope.png"): icon_png,
        os.path.join("packaging", "windows", "horoscope.ico"): ico(icon_png),
        os.path.join("packaging", "macos", "horoscope.icns"): icns(icon_png),
        os.path.join("packaging", "horoscope.svg"): application_svg(),
        os.path.join("forms", "close.xpm"): xpm("close_picture", CLOSE),
    }
    for path, content in outputs.items():
        with open(os.path.join(ROOT, path), "wb") as out:
            out.write(content if isinstance(content, bytes) else content.encode("ascii"))
        print("wrote", path)


if __name__ == "__main__":
    main()

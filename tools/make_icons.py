#!/usr/bin/env python3
"""Draws the browser site's app icons as PNG files from the game's own look.

The icon is the game's harvester sprite (the "harvester" shape the UI draws, in the colour of
assets/Icons/Harvester.json) standing on the first field's meadow (assets/Fields/Farm0.json's ground)
under the renderer's sky colour (runtime/window/scene_renderer.h). Drawn here with exact coverage for
the rectangles and supersampled edges for the round parts, so every run writes the same bytes:
  icon-192.png, icon-512.png    the harvester across two thirds of the square
  icon-maskable-512.png         smaller, inside the safe circle a launcher may cut the icon to
Usage: tools/make_icons.py OUTPUT_DIR   (tools/web runs it into the site)
"""

import json
import pathlib
import re
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent


def game_colours():
    """The sky, the meadow and the harvester sprite's colours, as 0..1 RGB."""
    header = (ROOT / "runtime" / "window" / "scene_renderer.h").read_text()
    sky = [float(v) for v in re.search(r"kSkyColour\{([^}]*)\}", header).group(1).replace("f", "").split(",")[:3]]
    field = json.loads((ROOT / "assets" / "Fields" / "Farm0.json").read_text())
    ground = next(c for c in field["template"]["children"] if c["name"] == "Ground")
    meadow = next(c["fields"]["colour"] for c in ground["components"] if c["type"] == "MeshRenderer")[:3]
    sprite = json.loads((ROOT / "assets" / "Icons" / "Harvester.json").read_text())
    return sky, meadow, sprite["data"]["fields"]["colour"][:3]


def darker(colour, factor):
    return [c * factor for c in colour]


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[0.0, 0.0, 0.0] for _ in range(size * size)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.size and 0 <= y < self.size):
            return
        p = self.pixels[y * self.size + x]
        for i in range(3):
            p[i] += (colour[i] - p[i]) * min(coverage, 1.0)

    def rect(self, x0, y0, x1, y1, colour, radius=0.0):
        """A filled rectangle, its corners rounded by `radius`, with exact coverage along straight edges."""
        for y in range(max(0, int(y0)), min(self.size, int(y1) + 1)):
            cy = max(0.0, min(y + 1, y1) - max(y, y0))
            for x in range(max(0, int(x0)), min(self.size, int(x1) + 1)):
                cx = max(0.0, min(x + 1, x1) - max(x, x0))
                coverage = cx * cy
                near_x = x < x0 + radius or x + 1 > x1 - radius
                near_y = y < y0 + radius or y + 1 > y1 - radius
                if radius > 0 and near_x and near_y:
                    coverage = self.sampled(x, y, lambda px, py: inside_round_rect(px, py, x0, y0, x1, y1, radius))
                self.blend(x, y, colour, coverage)

    def circle(self, cx, cy, r, colour):
        for y in range(max(0, int(cy - r)), min(self.size, int(cy + r) + 2)):
            for x in range(max(0, int(cx - r)), min(self.size, int(cx + r) + 2)):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if d < r - 1:
                    coverage = 1.0
                elif d > r + 1:
                    continue
                else:
                    coverage = self.sampled(x, y, lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r)
                self.blend(x, y, colour, coverage)

    @staticmethod
    def sampled(x, y, inside, n=6):
        hits = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for i in range(n) for j in range(n))
        return hits / (n * n)

    def png(self):
        rows = b"".join(
            b"\0" + bytes(round(max(0.0, min(1.0, c)) * 255) for p in self.pixels[y * self.size:(y + 1) * self.size] for c in p)
            for y in range(self.size))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 2, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def inside_round_rect(px, py, x0, y0, x1, y1, r):
    qx = max(x0 + r - px, 0.0, px - (x1 - r))
    qy = max(y0 + r - py, 0.0, py - (y1 - r))
    return x0 <= px <= x1 and y0 <= py <= y1 and qx * qx + qy * qy <= r * r


def harvester(canvas, x0, y0, w, h, colour):
    """The UI's harvester sprite (runtime/window/ui_shapes.cpp) in the box at x0, y0 of size w by h."""
    x1, y1 = x0 + w, y0 + h
    body_min = (x0, y0 + h * 0.35)
    body_max = (x1 - w * 0.2, y1 - h * 0.25)
    canvas.rect(*body_min, *body_max, colour, radius=h * 0.05)
    canvas.rect(x0 + w * 0.45, y0, body_max[0], body_min[1], darker(colour, 0.8))
    canvas.rect(body_max[0], y0 + h * 0.45, x1, y1 - h * 0.3, darker(colour, 0.6))
    wheel = [0.15, 0.15, 0.15]
    r = h * 0.18
    canvas.circle(x0 + w * 0.2, y1 - r, r, wheel)
    canvas.circle(body_max[0] - w * 0.15, y1 - r, r, wheel)


def icon(size, scale):
    sky, meadow, body = game_colours()
    canvas = Canvas(size)
    horizon = size * 0.6
    canvas.rect(0, 0, size, horizon, sky)
    canvas.rect(0, horizon, size, size, meadow)
    w = size * scale
    h = w * 0.8
    harvester(canvas, (size - w) / 2, horizon - h * 0.82, w, h, body)
    return canvas.png()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tools/make_icons.py OUTPUT_DIR")
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, size, scale in (("icon-192.png", 192, 0.68), ("icon-512.png", 512, 0.68),
                              ("icon-maskable-512.png", 512, 0.5)):
        (out / name).write_bytes(icon(size, scale))


if __name__ == "__main__":
    main()

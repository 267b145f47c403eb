#!/usr/bin/env python3
"""Finds things in a screenshot (binary PPM, as grim -t ppm writes it).

  picture.py words FILE X Y W H   centres "X Y" of the dark words in a light strip,
                                  such as the titles of a menu bar, one a line
  picture.py colour FILE R G B X Y W H
                                  centre "X Y" of the pixels of exactly that colour in
                                  that part, such as a menu item's glyph; nothing when none
  picture.py blocks FILE X Y W H  the share (0..1) of the 2x2 pixel blocks in that part, among
                                  those with any detail, whose four pixels differ: none when
                                  the part was drawn at half the resolution and doubled
  picture.py seams FILE X Y W H   the rows and columns of that part darker than half what lies
                                  two pixels to either side: lines where the picture is not
                                  drawn, "row N" or "column N" a line; nothing when none
  picture.py apart FILE FILE      how far apart two pictures of any sizes are (0..1): the mean
                                  difference of their red, each taken at the centres of the
                                  same 256x180 grid, as a fire's field shows stretched
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"picture: {path} is not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def words(path, x0, y0, w, h):
    width, _, pixels = read_ppm(path)
    dark = []
    for x in range(x0, x0 + w):
        column = False
        for y in range(y0, y0 + h):
            i = (y * width + x) * 3
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            if r + g + b < 3 * 110:
                column = True
                break
        dark.append(column)
    # Letters of a word are a pixel or two apart; words of a menu bar many more.
    found, start, gap = [], None, 0
    for i, d in enumerate(dark + [False] * 8):
        if d:
            if start is None:
                start = i
            last, gap = i, 0
        elif start is not None:
            gap += 1
            if gap >= 6:
                found.append((start + last) // 2 + x0)
                start = None
    for x in found:
        print(x, y0 + h // 2)


def colour(path, r, g, b, x0, y0, w, h):
    width, height, pixels = read_ppm(path)
    want = bytes((r, g, b))
    xs, ys = [], []
    x0, y0 = max(x0, 0), max(y0, 0)
    w, h = min(w, width - x0), min(h, height - y0)
    for y in range(y0, y0 + h):
        row = pixels[(y * width + x0) * 3:(y * width + x0 + w) * 3]
        i = row.find(want)
        while i >= 0:
            if i % 3 == 0:
                xs.append(x0 + i // 3)
                ys.append(y)
            i = row.find(want, i + 1)
    # A glyph is a square of many pixels; the fire may hold the colour in a stray pixel.
    if len(xs) >= 16:
        xs.sort()
        ys.sort()
        print(xs[len(xs) // 2], ys[len(ys) // 2])


def blocks(path, x0, y0, w, h):
    width, _, pixels = read_ppm(path)
    x0, y0 = x0 & ~1, y0 & ~1
    detailed = differing = 0
    for y in range(y0, y0 + h - 1, 2):
        for x in range(x0, x0 + w - 1, 2):
            four = [pixels[((y + dy) * width + x + dx) * 3:((y + dy) * width + x + dx) * 3 + 3]
                    for dy in (0, 1) for dx in (0, 1)]
            if len(set(four)) > 1:
                differing += 1
            # Blocks that differ from their right neighbour hold detail: text, the fire's edges.
            right = ((y * width + x + 2) * 3)
            if four[0] != pixels[right:right + 3] or len(set(four)) > 1:
                detailed += 1
    print(f"{differing / detailed:.3f}" if detailed else "0")


def seams(path, x0, y0, w, h):
    width, _, pixels = read_ppm(path)
    rows = [0.0] * h
    columns = [0.0] * w
    for y in range(h):
        start = ((y0 + y) * width + x0) * 3
        line = pixels[start:start + w * 3]
        for x in range(w):
            v = line[3 * x] + line[3 * x + 1] + line[3 * x + 2]
            rows[y] += v
            columns[x] += v
    rows = [v / (w * 765) for v in rows]
    columns = [v / (h * 765) for v in columns]
    for name, means, origin in (("row", rows, y0), ("column", columns, x0)):
        for i in range(2, len(means) - 2):
            beside = min(means[i - 2], means[i + 2])
            if beside > 0.05 and means[i] < 0.5 * beside:
                print(name, origin + i)


def apart(first, second):
    grids = []
    for path in (first, second):
        width, height, pixels = read_ppm(path)
        grids.append([pixels[((y * height // 180 + height // 360) * width +
                              x * width // 256 + width // 512) * 3]
                      for y in range(180) for x in range(256)])
    print(f"{sum(abs(a - b) for a, b in zip(*grids)) / len(grids[0]) / 255:.3f}")


def main(argv):
    if len(argv) == 7 and argv[1] == "words":
        words(argv[2], *map(int, argv[3:7]))
    elif len(argv) == 7 and argv[1] == "seams":
        seams(argv[2], *map(int, argv[3:7]))
    elif len(argv) == 4 and argv[1] == "apart":
        apart(argv[2], argv[3])
    elif len(argv) == 7 and argv[1] == "blocks":
        blocks(argv[2], *map(int, argv[3:7]))
    elif len(argv) == 10 and argv[1] == "colour":
        colour(argv[2], *map(int, argv[3:10]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)

"""Pixels of a PNG file (8-bit RGB or RGBA, not interlaced), with the
standard library only: the browser and PyMOL tests look at what was drawn."""

import struct
import time
import zlib


def read_png(path):
    """Returns (width, height, rows), rows a list of bytes of RGB triples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is no PNG file")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB(A) without interlace is read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        previous = line
        rgb = bytearray()
        for x in range(width):
            rgb += line[x * channels:x * channels + 3]
        rows.append(bytes(rgb))
    return width, height, rows


def pixels(path, box=None):
    """Every (r, g, b) of the image, or of box = (x0, y0, x1, y1)."""
    width, height, rows = read_png(path)
    x0, y0, x1, y1 = box or (0, 0, width, height)
    for y in range(max(0, y0), min(height, y1)):
        row = rows[y]
        for x in range(max(0, x0), min(width, x1)):
            yield row[3 * x], row[3 * x + 1], row[3 * x + 2]


def view_colours(path):
    """Of a screenshot of the 3-D view: (share of pixels drawn, i.e. not the
    white background, and the counts of strongly red, green and blue pixels,
    the colours of the x, y and z arrows)."""
    drawn = red = green = blue = total = 0
    for r, g, b in pixels(path):
        total += 1
        drawn += r < 235 or g < 235 or b < 235
        red += r > 160 and g < 80 and b < 80
        green += g > 110 and r < 90 and b < 90
        blue += b > 160 and r < 90 and g < 110
    return drawn / max(total, 1), red, green, blue


def drawn_view(screenshot, path, seconds=60):
    """The view draws on its next frames, later on a slow machine: takes
    screenshot() (PNG bytes) into path again until the molecule (5 % of the
    pixels) and all three arrows (more than 30 pixels each) are there, for
    `seconds` at most; returns the last view_colours."""
    deadline = time.monotonic() + seconds
    while True:
        with open(path, "wb") as f:
            f.write(screenshot())
        colours = view_colours(path)
        if (colours[0] > 0.05 and min(colours[1:]) > 30) or time.monotonic() > deadline:
            return colours
        time.sleep(0.25)

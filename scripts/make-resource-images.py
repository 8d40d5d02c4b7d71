#!/usr/bin/env python3
"""Writes the small icon (.ico) and bitmap (.bmp) resource files of Ledgerlane, Hookwell and of
the resource tests: drawn here from a few shapes, so they can be made again and changed in one
place.

    python3 scripts/make-resource-images.py
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")

MAGENTA = (255, 0, 255)
CLEAR = None  # transparent pixel of an icon


def dib(pixels, width, height, icon, bits=32):
    """A 32- or 24-bit device-independent bitmap (bottom-up); an icon frame with its AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2 if icon else height, 1, bits, 0, 0, 0, 0, 0, 0)
    rows = b""
    mask = b""
    mask_stride = (width + 31) // 32 * 4
    for y in reversed(range(height)):
        start = len(rows)
        line = bytearray(mask_stride)
        for x in range(width):
            p = pixels[y][x]
            if p is None:
                rows += b"\0" * (bits // 8)
                line[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b = p
                rows += bytes((b, g, r, 255))[: bits // 8]
        rows += b"\0" * ((-(len(rows) - start)) % 4)  # rows end on 4 bytes
        mask += bytes(line)
    return header + rows + (mask if icon else b"")


def ico(frames):
    """An icon file of frames [(width, height, pixels)]."""
    head = struct.pack("<HHH", 0, 1, len(frames))
    offset = 6 + 16 * len(frames)
    entries = b""
    data = b""
    for w, h, px in frames:
        body = dib(px, w, h, True)
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(body), offset + len(data))
        data += body
    return head + entries + data


def bmp(pixels, width, height):
    body = dib(pixels, width, height, False, 24)
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, 14 + 40) + body


def canvas(w, h, fill=CLEAR):
    return [[fill for _ in range(w)] for _ in range(h)]


def disc(px, cx, cy, r, colour):
    for y in range(len(px)):
        for x in range(len(px[0])):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                px[y][x] = colour


def square(px, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[y][x] = colour


def line(px, points, colour):
    """A one-pixel polyline through integer points (steps of one pixel along the longer axis)."""
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = round(x0 + (x1 - x0) * i / n)
            y = round(y0 + (y1 - y0) * i / n)
            if 0 <= y < len(px) and 0 <= x < len(px[0]):
                px[y][x] = colour


def triangle(px, x0, y0, width, up, colour):
    """A filled triangle of `width` (odd) pixels at its base, pointing up or down."""
    rows = (width + 1) // 2
    for r in range(rows):
        half = r if up else rows - 1 - r
        square(px, x0 + rows - 1 - half, y0 + r, x0 + rows + half, y0 + r + 1, colour)


def sort_mark(kind):
    """The grid header's 8 x 8 sort marks: 0 ascending, 1 descending, 2 not sorted, 3 cannot be sorted."""
    px = canvas(8, 8)
    dark = (64, 64, 64)
    if kind == 0:
        triangle(px, 0, 2, 7, True, dark)
    elif kind == 1:
        triangle(px, 0, 2, 7, False, dark)
    elif kind == 2:  # both directions, light
        triangle(px, 1, 0, 5, True, (160, 160, 160))
        triangle(px, 1, 5, 5, False, (160, 160, 160))
    else:  # a short bar: no order to choose
        square(px, 1, 3, 7, 5, (160, 160, 160))
    return px


def move_arrow(up):
    """The 16 x 16 "Up" and "Down" buttons' arrows: a green triangle on a stem."""
    px = canvas(16, 16)
    green = (0, 130, 60)
    if up:
        triangle(px, 1, 2, 13, True, green)
        square(px, 5, 9, 11, 14, green)
    else:
        square(px, 5, 2, 11, 7, green)
        triangle(px, 1, 7, 13, False, green)
    return px


def link_sheet_icon(side):
    """The folder-link sheet's icon: a table (a grid under a blue title row) with a link."""
    px = canvas(side, side)
    k = side / 16
    def sq(x0, y0, x1, y1, colour):
        square(px, int(x0 * k), int(y0 * k), int(x1 * k), int(y1 * k), colour)
    sq(1, 2, 13, 13, (255, 255, 255))
    sq(1, 2, 13, 5, (30, 90, 200))
    for y in (8, 11):
        sq(1, y, 13, y + 1, (128, 128, 128))
    for x in (5, 9):
        sq(x, 5, x + 1, 13, (128, 128, 128))
    sq(9, 10, 15, 15, (250, 200, 0))     # the link's badge
    sq(11, 12, 13, 13, (120, 80, 0))
    return px


def shield_icon(side):
    """The icon beside the event-log choice: a shield, quartered blue and yellow."""
    px = canvas(side, side)
    for y in range(side):
        width = side - 2 if y < side * 0.6 else int((side - 2) * (side - y) / (side * 0.4))
        left = (side - width) // 2
        for x in range(left, left + width):
            blue = (x < side // 2) == (y < side // 2)
            px[y][x] = (30, 90, 200) if blue else (250, 200, 0)
    return px


def folder_images():
    """Bitmap 206: the database page's tree images, 18 of 16 x 16 on magenta. 0 store of an
    unknown type, 1 calendar, 2 contacts, 3 Deleted Items, 4 Drafts, 5 mail or post folder,
    6 Inbox, 7 journal, 8 notes, 9 Outbox, 10 Sent Items, 11 tasks, 12 store or mailbox, 13 a
    message row; 14-17 the overlays 1-4 (in the lower left corner): 1 linked (green), 2 link
    disabled (red), 3 and 4 spare (blue, grey)."""
    px = canvas(18 * 16, 16, MAGENTA)
    yellow, dark = (240, 200, 80), (90, 70, 20)

    def at(i, draw):
        sub = canvas(16, 16, MAGENTA)
        draw(sub)
        for y in range(16):
            for x in range(16):
                px[y][i * 16 + x] = sub[y][x]

    def folder(sub, badge=None):
        square(sub, 1, 3, 7, 5, yellow)
        square(sub, 1, 5, 15, 14, yellow)
        line(sub, [(1, 14), (15, 14)], dark)
        if badge:
            badge(sub)

    def envelope(sub, x0=2, y0=4):
        square(sub, x0, y0, x0 + 12, y0 + 8, (255, 255, 255))
        line(sub, [(x0, y0), (x0 + 6, y0 + 4), (x0 + 11, y0)], (90, 90, 90))
        line(sub, [(x0, y0 + 7), (x0 + 11, y0 + 7)], (90, 90, 90))

    def store(sub, colour):
        square(sub, 2, 3, 14, 13, colour)
        square(sub, 3, 5, 13, 6, (255, 255, 255))
        square(sub, 3, 9, 13, 10, (255, 255, 255))

    at(0, lambda s: store(s, (128, 128, 128)))

    def calendar(s):
        square(s, 2, 2, 14, 14, (255, 255, 255))
        square(s, 2, 2, 14, 5, (200, 30, 30))
        for y in (7, 10):
            for x in (4, 7, 10):
                square(s, x, y, x + 2, y + 2, (90, 90, 90))
    at(1, calendar)

    def contacts(s):
        disc(s, 8, 5, 3, (200, 140, 100))
        square(s, 3, 9, 13, 14, (30, 90, 200))
    at(2, contacts)

    def deleted(s):
        square(s, 4, 4, 12, 14, (110, 110, 110))
        square(s, 3, 2, 13, 4, (70, 70, 70))
        for x in (6, 8, 10):
            line(s, [(x, 6), (x, 12)], (200, 200, 200))
    at(3, deleted)
    at(4, lambda s: folder(s, lambda t: line(t, [(6, 12), (12, 6)], (30, 90, 200))))
    at(5, folder)

    def inbox(s):
        square(s, 2, 8, 14, 14, (30, 90, 200))
        triangle(s, 4, 2, 7, False, (0, 130, 60))
    at(6, inbox)

    def journal(s):
        square(s, 3, 2, 13, 14, (140, 70, 150))
        square(s, 5, 4, 11, 6, (255, 255, 255))
    at(7, journal)

    def notes(s):
        square(s, 3, 3, 13, 13, (250, 230, 90))
        line(s, [(5, 6), (11, 6)], dark)
        line(s, [(5, 9), (11, 9)], dark)
    at(8, notes)

    def outbox(s):
        square(s, 2, 8, 14, 14, (30, 90, 200))
        triangle(s, 4, 1, 7, True, (200, 120, 0))
    at(9, outbox)

    def sent(s):
        envelope(s, 1, 5)
        triangle(s, 10, 1, 5, True, (0, 130, 60))
    at(10, sent)

    def tasks(s):
        square(s, 3, 2, 13, 14, (255, 255, 255))
        line(s, [(5, 7), (7, 10), (11, 4)], (0, 130, 60))
    at(11, tasks)
    at(12, lambda s: store(s, (30, 90, 200)))
    at(13, envelope)
    for n, colour in enumerate([(0, 160, 0), (200, 0, 0), (30, 90, 200), (110, 110, 110)]):
        at(14 + n, lambda s, c=colour: (square(s, 0, 9, 7, 16, (255, 255, 255)), square(s, 1, 10, 6, 15, c)))
    return px


def sync_icon(side, angle=None):
    """The run icon: a blue disc with a white ring; a frame of the animation has a dot on the ring."""
    px = canvas(side, side)
    c = side / 2
    disc(px, c, c, side / 2 - 0.5, (30, 90, 200))
    disc(px, c, c, side * 0.3, (255, 255, 255))
    disc(px, c, c, side * 0.18, (30, 90, 200))
    if angle is not None:
        disc(px, c + math.cos(angle) * side * 0.3, c + math.sin(angle) * side * 0.3, side * 0.14, (250, 200, 0))
    return px


def settings_icon(side):
    px = canvas(side, side)
    square(px, 1, 1, side - 1, side - 1, (90, 90, 90))
    square(px, side // 4, side // 4, side - side // 4, side - side // 4, (230, 230, 230))
    return px


def status_strip():
    """Five 16 x 16 images on magenta: empty, check mark, warning, error, information."""
    px = canvas(80, 16, MAGENTA)
    for i in range(7):  # check mark (image 1)
        square(px, 16 + 3 + i, 8 + (i if i < 3 else 4 - i) , 16 + 5 + i, 10 + (i if i < 3 else 4 - i), (0, 160, 0))
    for y in range(2, 14):  # warning triangle (image 2)
        half = (y - 2) // 2
        square(px, 32 + 8 - half - 1, y, 32 + 8 + half + 1, y + 1, (240, 200, 0))
    square(px, 32 + 7, 6, 32 + 9, 10, (0, 0, 0))
    square(px, 32 + 7, 11, 32 + 9, 13, (0, 0, 0))
    sub = canvas(16, 16, MAGENTA)  # error circle (image 3) and information circle (image 4)
    disc(sub, 8, 8, 7, (200, 0, 0))
    square(sub, 7, 3, 9, 10, (255, 255, 255))
    square(sub, 7, 11, 9, 13, (255, 255, 255))
    info = canvas(16, 16, MAGENTA)
    disc(info, 8, 8, 7, (0, 90, 220))
    square(info, 7, 3, 9, 5, (255, 255, 255))
    square(info, 7, 6, 9, 13, (255, 255, 255))
    for y in range(16):
        for x in range(16):
            px[y][48 + x] = sub[y][x]
            px[y][64 + x] = info[y][x]
    return px


def envelope_icon():
    """The e-mail box's button: a white envelope with a dark outline and flap."""
    px = canvas(16, 16)
    dark = (60, 60, 90)
    square(px, 1, 3, 15, 13, dark)
    square(px, 2, 4, 14, 12, (255, 255, 255))
    line(px, [(2, 4), (8, 9), (13, 4)], dark)
    return px


def globe_icon():
    """The web-address boxes' button: a blue globe with a white meridian and equator."""
    px = canvas(16, 16)
    disc(px, 8, 8, 7, (30, 110, 200))
    line(px, [(8, 2), (8, 14)], (255, 255, 255))
    line(px, [(2, 8), (14, 8)], (255, 255, 255))
    return px


def about_picture():
    """The About page's picture: the run icon at 32 x 32 on the page's grey."""
    icon = sync_icon(32)
    return [[(240, 240, 240) if p is CLEAR else p for p in row] for row in icon]


def write(folder, name, data):
    with open(os.path.join(ROOT, folder, name), "wb") as f:
        f.write(data)


def ledgerlane():
    folder = os.path.join("ledgerlane", "resources")
    write(folder, "ICON_202.ico", ico([(16, 16, sync_icon(16)), (32, 32, sync_icon(32))]))
    write(folder, "ICON_222.ico", ico([(16, 16, settings_icon(16)), (32, 32, settings_icon(32))]))
    for n in range(10):
        angle = 2 * math.pi * n / 10
        write(folder, "ICON_%d.ico" % (30805 + n), ico([(16, 16, sync_icon(16, angle))]))
    write(folder, "BITMAP_31000.bmp", bmp(status_strip(), 80, 16))
    for n in range(4):
        write(folder, "ICON_%d.ico" % (30800 + n), ico([(8, 8, sort_mark(n))]))
    write(folder, "ICON_34038.ico", ico([(16, 16, move_arrow(True))]))
    write(folder, "ICON_34216.ico", ico([(16, 16, move_arrow(False))]))
    write(folder, "ICON_207.ico", ico([(16, 16, link_sheet_icon(16)), (32, 32, link_sheet_icon(32))]))
    write(folder, "ICON_259.ico", ico([(16, 16, shield_icon(16)), (32, 32, shield_icon(32))]))
    write(folder, "BITMAP_206.bmp", bmp(folder_images(), 18 * 16, 16))
    write(folder, "BITMAP_231.bmp", bmp(about_picture(), 32, 32))
    write(folder, "ICON_221.ico", ico([(16, 16, globe_icon())]))
    write(folder, "ICON_30778.ico", ico([(16, 16, envelope_icon())]))


def resource_tests():
    """The resource tests' files: an icon whose two frames differ in colour (16: red, 32: green,
    a clear corner each), an icon that is a PNG file (blue, a clear corner), a 3 x 2 bitmap
    whose pixels show the row order, malformed files."""
    folder = os.path.join("tests", "platform", "module", "resources")
    red = canvas(16, 16, (255, 0, 0))
    red[0][0] = CLEAR
    green = canvas(32, 32, (0, 255, 0))
    green[0][0] = CLEAR
    write(folder, "ICON_100.ico", ico([(16, 16, red), (32, 32, green)]))
    write(folder, "BITMAP_100.bmp", bmp([[(255, 0, 0), (0, 255, 0), (0, 0, 255)],
                                         [(0, 0, 0), (255, 255, 255), (128, 128, 128)]], 3, 2))
    blue = canvas(16, 16, (0, 0, 255))
    blue[0][0] = CLEAR
    write(folder, "ICON_101.png", png(blue, 16, 16))                     # an icon that is a PNG file
    write(folder, "ICON_900.ico", ico([(16, 16, red)])[:60])              # cut short
    write(folder, "ICON_902.png", png(blue, 16, 16)[:50])                 # a PNG icon cut short
    write(folder, "BITMAP_900.bmp", b"BM" + b"\xff" * 20)                 # no header
    write(folder, "XML_252.xml", b"<customUI/>\n")
    write(folder, "RCDATA_7.bin", b"one")                                 # two files, one name
    write(folder, "RCDATA_7.dat", b"two")


# ---- Hookwell's ribbon buttons: 32 x 32 PNG images with 8-bit RGBA
def png(pixels, width, height):
    """A PNG file (colour type 6, 8 bits a channel); a clear pixel is transparent."""
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b""
    for y in range(height):
        raw += b"\0" + b"".join(bytes(p) + b"\xff" if p is not None else b"\0\0\0\0" for p in pixels[y])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def hookwell():
    folder = os.path.join("hookwell", "resources")
    colours = {252: (0, 120, 215), 253: (0, 90, 170), 254: (16, 124, 16), 255: (10, 90, 10), 256: (200, 120, 0)}
    for ident, colour in colours.items():
        px = canvas(32, 32)
        disc(px, 16, 16, 13, colour)
        if ident in (252, 254):  # one item: a white square in the middle
            square(px, 12, 12, 20, 20, (255, 255, 255))
        write(folder, "PNG_%d.png" % ident, png(px, 32, 32))
    write(folder, "PNG_259.png", png(settings_icon(32), 32, 32))
    write(folder, "ICON_222.ico", ico([(16, 16, settings_icon(16)), (32, 32, settings_icon(32))]))
    # The toolbar's button faces: 16 x 16, 24 bits a pixel, on the toolbar's grey.
    faces = {235: (0, 120, 215), 241: (0, 90, 170), 236: (16, 124, 16), 242: (10, 90, 10), 249: (200, 120, 0)}
    for ident, colour in faces.items():
        px = canvas(16, 16, (192, 192, 192))
        disc(px, 8, 8, 6, colour)
        if ident in (235, 236):  # one item
            square(px, 6, 6, 10, 10, (255, 255, 255))
        write(folder, "BITMAP_%d.bmp" % ident, bmp(px, 16, 16))
    setup = [[p if p is not None else (192, 192, 192) for p in row] for row in settings_icon(16)]
    write(folder, "BITMAP_223.bmp", bmp(setup, 16, 16))


if __name__ == "__main__":
    ledgerlane()
    resource_tests()
    hookwell()

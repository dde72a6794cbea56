#!/usr/bin/env python3
"""Draws the tree pictures of the default report template's menu.

The script-free menu and the menu script name their pictures "ftv2*.gif";
this writes our own small versions of them (transparent GIFs, 16 x 22 for
the tree lines, 24 x 22 for the folder and page icons).

    tools/make_menu_pictures.py runtime/Template/General
"""
import struct
import sys

PALETTE = [(255, 255, 255), (128, 128, 128), (64, 64, 64), (232, 192, 80),
           (255, 255, 255), (176, 136, 32), (61, 122, 184), (0, 0, 0)]
TRANSPARENT = 0


def lzw(pixels, min_size=3):
    """GIF image data: every pixel as a literal code, with a clear code often
    enough that the code width never grows."""
    clear, end, width = 1 << min_size, (1 << min_size) + 1, min_size + 1
    codes = [clear]
    for i, p in enumerate(pixels):
        if i and i % 5 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([min_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def gif(w, h, pixels):
    head = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF2, 0, 0)
    head += bytes(c for rgb in PALETTE for c in rgb)
    gce = b"\x21\xF9\x04\x01\x00\x00" + bytes([TRANSPARENT]) + b"\x00"
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
    return head + gce + image + lzw(pixels) + b"\x3B"


class Canvas:
    def __init__(self, w=16, h=22):
        self.w, self.h = w, h
        self.px = [TRANSPARENT] * (w * h)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def vline(self, x, y0, y1, c=1, dotted=True):
        for y in range(y0, y1 + 1):
            if not dotted or y % 2 == 0:
                self.set(x, y, c)

    def hline(self, x0, x1, y, c=1, dotted=True):
        for x in range(x0, x1 + 1):
            if not dotted or x % 2 == 0:
                self.set(x, y, c)

    def box(self, x0, y0, x1, y1, edge, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if x in (x0, x1) or y in (y0, y1):
                    self.set(x, y, edge)
                elif fill is not None:
                    self.set(x, y, fill)


def node(top=True, bottom=True, sign=None):
    c = Canvas()
    if top:
        c.vline(7, 0, 11)
    if bottom:
        c.vline(7, 11, 21)
    c.hline(7, 15, 11)
    if sign:
        c.box(3, 7, 11, 15, 1, 4)
        c.hline(5, 9, 11, 2, dotted=False)
        if sign == "+":
            c.vline(7, 9, 13, 2, dotted=False)
    return c


def folder(open_):
    c = Canvas(24)
    c.box(3, 5, 9, 7, 5, 3)           # tab
    c.box(3, 7, 19, 17, 5, 3)         # body
    if open_:
        for y in range(11, 18):       # front flap, slanted
            for x in range(5 + (17 - y) // 2, 22 - (17 - y) // 3):
                c.set(x, y, 3)
        c.hline(5, 21, 11, 5, dotted=False)
    return c


def doc():
    c = Canvas(24)
    c.box(6, 3, 17, 18, 2, 4)
    for y in (7, 10, 13):
        c.hline(8, 15, y, 6, dotted=False)
    return c


PICTURES = {
    "ftv2blank.gif": Canvas(),
    "ftv2vertline.gif": (lambda: (lambda c: (c.vline(7, 0, 21), c)[1])(Canvas()))(),
    "ftv2node.gif": node(),
    "ftv2lastnode.gif": node(bottom=False),
    "ftv2mnode.gif": node(sign="-"),
    "ftv2mlastnode.gif": node(bottom=False, sign="-"),
    "ftv2mfirstnode.gif": node(top=False, sign="-"),
    "ftv2pnode.gif": node(sign="+"),
    "ftv2plastnode.gif": node(bottom=False, sign="+"),
    "ftv2pfirstnode.gif": node(top=False, sign="+"),
    "ftv2folderopen.gif": folder(True),
    "ftv2folderclosed.gif": folder(False),
    "ftv2doc.gif": doc(),
}


def main():
    folder_ = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, c in PICTURES.items():
        with open(f"{folder_}/{name}", "wb") as f:
            f.write(gif(c.w, c.h, c.px))


if __name__ == "__main__":
    main()

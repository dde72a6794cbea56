#!/usr/bin/env python3
"""Writes the archive fixtures of the log-input tests into the folder given.

The same log goes into every format, so a test can compare the bytes read
back. Only the standard library is used; nothing is downloaded.
"""
import bz2
import gzip
import io
import os
import sys
import tarfile
import zipfile

out = sys.argv[1]


def log_text():
    lines = []
    for i in range(3000):
        lines.append(
            '10.0.%d.%d - - [10/Oct/2009:13:%02d:%02d -0700] "GET /page%d.html HTTP/1.1" 200 %d "-" "Mozilla/5.0"\n'
            % (i // 256 % 256, i % 256, i // 60 % 60, i % 60, i, 1000 + i))
    return "".join(lines).encode()


LOG = log_text()
M513 = bytes((i * 7) % 251 for i in range(513))
MTIME = 1255180536  # 2009-10-10 13:15:36

with open(os.path.join(out, "access.log"), "wb") as f:
    f.write(LOG)


def add(tf, name, data, kind=tarfile.REGTYPE, link=""):
    ti = tarfile.TarInfo(name)
    ti.mtime = MTIME
    ti.type = kind
    if kind == tarfile.REGTYPE:
        ti.size = len(data)
        tf.addfile(ti, io.BytesIO(data))
    else:
        ti.linkname = link
        ti.mode = 0o755
        tf.addfile(ti)


def tar_bytes(fmt, members):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=fmt) as tf:
        for m in members:
            add(tf, *m)
    return buf.getvalue()


main = tar_bytes(tarfile.GNU_FORMAT, [
    ("logs", b"", tarfile.DIRTYPE),
    ("logs/access.log", LOG),
    ("m513.log", M513),
    ("empty.log", b""),
    ("link.log", b"", tarfile.SYMTYPE, "logs/access.log"),
    ("after.log", b"after\n"),
])
open(os.path.join(out, "logs.tar"), "wb").write(main)
open(os.path.join(out, "logs.tar.gz"), "wb").write(gzip.compress(main, mtime=0))
open(os.path.join(out, "logs.tgz"), "wb").write(gzip.compress(main, mtime=0))
open(os.path.join(out, "logs.tar.bz2"), "wb").write(bz2.compress(main))
open(os.path.join(out, "access.log.gz"), "wb").write(gzip.compress(LOG, mtime=0))
open(os.path.join(out, "dirs.tar"), "wb").write(
    tar_bytes(tarfile.GNU_FORMAT, [("a", b"", tarfile.DIRTYPE), ("a/b", b"", tarfile.DIRTYPE)]))

LONG = "d" * 60 + "/" + "e" * 60 + "/" + "long-name-access.log"  # 142 characters
open(os.path.join(out, "gnu.tar"), "wb").write(tar_bytes(tarfile.GNU_FORMAT, [(LONG, b"gnu\n")]))
open(os.path.join(out, "pax.tar"), "wb").write(tar_bytes(tarfile.PAX_FORMAT, [(LONG + "-\u00e9", b"pax\n")]))
open(os.path.join(out, "ustar.tar"), "wb").write(tar_bytes(tarfile.USTAR_FORMAT, [(LONG, b"ustar\n")]))

for name, method in (("logs.zip", zipfile.ZIP_DEFLATED), ("logs_bz.zip", zipfile.ZIP_BZIP2),
                     ("logs_stored.zip", zipfile.ZIP_STORED)):
    with zipfile.ZipFile(os.path.join(out, name), "w", method) as zf:
        zf.writestr(zipfile.ZipInfo("logs/", (2009, 10, 10, 13, 15, 36)), b"")
        zi = zipfile.ZipInfo("logs/access.log", (2009, 10, 10, 13, 15, 36))
        zi.compress_type = method
        zf.writestr(zi, LOG)
        zi = zipfile.ZipInfo("m513.log", (2009, 10, 10, 13, 15, 36))
        zi.compress_type = method
        zf.writestr(zi, M513)
with zipfile.ZipFile(os.path.join(out, "dirs.zip"), "w") as zf:
    zf.writestr("a/", b"")
    zf.writestr("a/b/", b"")
with zipfile.ZipFile(os.path.join(out, "comment.zip"), "w", zipfile.ZIP_DEFLATED) as zf:
    zf.comment = b"c" * 1000
    zf.writestr("Logs/2009/Access.log", LOG)
    zf.writestr("stored.log", b"stored\n", compress_type=zipfile.ZIP_STORED)
with zipfile.ZipFile(os.path.join(out, "longcomment.zip"), "w") as zf:
    zf.comment = b"c" * 65535
    zf.writestr("a.log", b"a\n")
# A program stub in front of the archive: offsets are then off by its length.
stub = b"#!/bin/sh\nexit 0\n" * 8
open(os.path.join(out, "stub.zip"), "wb").write(stub + open(os.path.join(out, "comment.zip"), "rb").read())

# Three log members out of name order (the file list sorts them A, b, c);
# each holds two lines of one day: A on the 1st, b on the 2nd, c on the 3rd.
def day_lines(day, tag):
    return "".join('10.0.0.%d - - [%02d/Oct/2009:10:00:%02d +0000] "GET /%s%d HTTP/1.1" 200 10 "-" "UA"\n'
                   % (i, day, i, tag, i) for i in range(2)).encode()


open(os.path.join(out, "three.tar.gz"), "wb").write(gzip.compress(tar_bytes(tarfile.GNU_FORMAT, [
    ("c.log", day_lines(3, "c")),
    ("A.log", day_lines(1, "A")),
    ("b.log", day_lines(2, "b")),
]), mtime=0))

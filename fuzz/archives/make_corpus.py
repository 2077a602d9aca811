#!/usr/bin/env python3
"""Seeds the ARJ fuzz corpora with small archives made by Debian's arj (methods 0-4) and with
the packed streams of their members, prefixed as arj_decode_fuzz reads them (size, CRC)."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))
text = b"".join(b"line %d of a small sample, with words that repeat and repeat\n" % i for i in range(40))
with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "sample.txt"), "wb") as f:
        f.write(text)
    with open(os.path.join(work, "tiny.txt"), "wb") as f:
        f.write(b"tiny")
    for method in range(5):
        archive = os.path.join(work, "m%d.arj" % method)
        subprocess.run(["arj", "a", "-y", "-m%d" % method, archive, "sample.txt", "tiny.txt"], cwd=work,
                       check=True, stdout=subprocess.DEVNULL)
        data = open(archive, "rb").read()
        open(os.path.join(here, "corpus/arj_headers/method%d" % method), "wb").write(data)
        if method not in (1, 4):
            continue
        # The first member's packed bytes: its basic header, header CRC and extended headers skipped.
        at = data.index(b"\x60\xea", 4 + struct.unpack_from("<H", data, 2)[0])
        size = struct.unpack_from("<H", data, at + 2)[0]
        first = data[at + 4]
        packed, original, crc = struct.unpack_from("<III", data, at + 4 + 12)
        start = at + 4 + size + 4 + 2
        stream = data[start:start + packed]
        name = "arj_lzh_decode" if method == 1 else "arj_fast_decode"
        open(os.path.join(here, "corpus", name, "sample"), "wb").write(
            struct.pack("<HI", original, crc) + stream)
print("corpora written", file=sys.stderr)

#!/usr/bin/env python3
"""Makes the bound test data with Python's zipfile: a nested ZIP bomb (16 ZIPs of 16 ZIPs of 16
members of 64 MiB of zeros: 15 KB declaring 256 GiB) and a ZIP of two ZIPs of 60,000 empty
members each, with a member that has bytes last, past the members a top-level scan may give."""
import io
import os
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def zip_of(members, method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method, compresslevel=9) as z:
        for name, data in members:
            z.writestr(name, data)
    return buffer.getvalue()


def write(name, data):
    with open(os.path.join(out, name + ".part"), "wb") as f:
        f.write(data)
    os.replace(os.path.join(out, name + ".part"), os.path.join(out, name))


leaf = zip_of([("zeros%02d.bin" % i, bytes(64 << 20)) for i in range(16)])
middle = zip_of([("leaf%02d.zip" % i, leaf) for i in range(16)])
write("bomb.zip", zip_of([("middle%02d.zip" % i, middle) for i in range(16)]))

empty = [("e%05d" % i, b"") for i in range(60000)]
write("many.zip", zip_of([("first.zip", zip_of(empty, zipfile.ZIP_STORED)),
                          ("second.zip", zip_of(empty + [("late.txt", b"a member past the bound")],
                                                zipfile.ZIP_STORED))]))

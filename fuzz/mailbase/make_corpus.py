#!/usr/bin/env python3
"""Writes the small committed corpora of the mail-base fuzz targets: a three-message base of
each format, and the same base cut short."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools", "mailbase"))
import make_dbx  # noqa: E402
import make_mbx  # noqa: E402
import make_tbb  # noqa: E402
import messages  # noqa: E402

few = messages.corpus(5, 3)
bases = {"thebat": make_tbb.base([(n, d, n == 2) for n, d in few]), "oe": make_dbx.base(few), "oe4": make_mbx.base(few)}
for reader, data in bases.items():
    out = os.path.join(here, "corpus", reader + "_base")
    os.makedirs(out, exist_ok=True)
    open(os.path.join(out, "three"), "wb").write(data)
    open(os.path.join(out, "three-cut"), "wb").write(data[: len(data) * 2 // 3])

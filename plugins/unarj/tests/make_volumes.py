#!/usr/bin/env python3
"""Makes the ARJ test data with Debian's arj: a member split over two volumes (vol.arj and
vol.a01, each part packed on its own) and one archive per method, beside the files packed."""
import os
import random
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
r = random.Random(22)
words = [b"the ", b"quick ", b"brown ", b"fox ", b"jumps\n", b"over ", b"lazy ", b"dog "]
text = b"".join(r.choice(words) for _ in range(20000))
open(os.path.join(out, "text.txt"), "wb").write(text)
open(os.path.join(out, "zeros.bin"), "wb").write(bytes(100000))
for name in os.listdir(out):
    if name.startswith("vol.") or name.startswith("method"):
        os.remove(os.path.join(out, name))
run = dict(cwd=out, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
subprocess.run(["arj", "a", "-y", "-v10K", "-m1", "vol.arj", "text.txt", "zeros.bin"], **run)
for method in range(5):
    subprocess.run(["arj", "a", "-y", "-m%d" % method, "method%d.arj" % method, "text.txt", "zeros.bin"], **run)

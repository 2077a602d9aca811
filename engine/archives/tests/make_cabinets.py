#!/usr/bin/env python3
"""Makes the cabinet test data with Debian's gcab: the anti-virus test file (written here from its
standard string, never kept in the source tree) in an MSZIP cabinet after a plain member, and
cabextract's reading of every shared cabinet fixture it reads without an error (member size and SHA-256), the
independent reader the engine's walk is compared with."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

out, fixtures = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
EICAR = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
work = tempfile.mkdtemp()
try:
    open(os.path.join(work, "before.txt"), "wb").write(b"plain words before it\r\n" * 40)
    open(os.path.join(work, "eicar.com"), "wb").write(EICAR)
    target = os.path.join(out, "eicar.cab")
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["gcab", "-c", "-z", "-n", target, "before.txt", "eicar.com"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
finally:
    shutil.rmtree(work)

rows = []
cabextract = shutil.which("cabextract")
for name in sorted(os.listdir(fixtures)):
    if not (name.startswith("cab_") and name.endswith(".cab")) or not cabextract:
        continue
    work = tempfile.mkdtemp()
    try:
        done = subprocess.run([cabextract, "-q", "-d", work, os.path.join(fixtures, name)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if done.returncode != 0:
            continue  # only what cabextract read without an error is a reference
        for root, _, files in os.walk(work):
            for f in files:
                data = open(os.path.join(root, f), "rb").read()
                rows.append("%s\t%d\t%s\n" % (name, len(data), hashlib.sha256(data).hexdigest()))
    finally:
        shutil.rmtree(work)
with open(os.path.join(out, "cabextract.tsv"), "w") as listing:
    listing.writelines(rows)

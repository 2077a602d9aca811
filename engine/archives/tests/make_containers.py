#!/usr/bin/env python3
"""Makes the containers of the container tests that an extractor opens and hands to its user,
with the independent writers Debian ships: Python's zipfile, Info-ZIP zip (split archives, ZIP64
records), arj (a member continued over volumes) and gcab (cabinets). Where no writer makes a
case, a written archive is changed in the one field the case is about, at the offsets the
published formats give.
Every archive holds the anti-virus test file (written here from its standard string, never kept in
the source tree) as eicar.com, so a test sees that its bytes were read, and a plain after.txt.

  folder-data.zip      eicar.com carries the folder attribute (0x10) and holds its bytes
  byte-before.zip      one byte before the archive; text-before.zip: a line of text before it
  program-before.zip   an MS-DOS program header before it (a self-extractor keeps its type)
  method.zip           the directory says stored, the local header (and the data) deflate
  size0.zip            the directory says 0 bytes for eicar.com, the local header says more
  hidden.zip           the directory does not list eicar.com, whose local header is there
  twice.zip            an archive of eicar.com, then an archive of after.txt (only its
                       directory at the end)
  same-offset.zip      an archive of after.txt, then an archive of eicar.com, both directories
                       at the same offset: unshifted, the second one's names the first one's
  zip64-before.zip     a line of text before an archive with ZIP64 end records (zip -fz)
  split.zip            zip -s 64k: split.z01 and split.zip (the last part)
  many-split.zip       zip -s 64k of 250 members with long names and eicar.com: the directory
                       starts on many-split.z02 and ends on many-split.zip, which begins with
                       a directory record (parts many-split.z01 and many-split.z02)
  vol.arj              arj -v50k: big.bin runs over vol.arj, vol.a01 and vol.a02, the other
                       members follow in vol.a02
  folder-attr.cab      eicar.com's CFFILE attributes set to 0x10
  checksum.cab         big.bin, eicar.com, after.txt in one MSZIP folder, the first CFDATA
                       block's checksum with one bit flipped
  three.cab            the same cabinet undamaged (the tests cut it)

extracted.tsv lists what the reference extractors hand their user from each of them (unzip, 7z
and bsdtar for the ZIPs, arj x -v for the volumes, cabextract, 7z and bsdtar for the cabinets):
archive, extractor, member, size, SHA-256 of every file written, whatever the extractor's exit
code.
"""
import hashlib
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
EICAR = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
AFTER = b"plain words after it\r\n" * 40
rng = random.Random(37)
BIG = bytes(rng.getrandbits(8) for _ in range(120000))


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def zipped(members, method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as z:
        for member in members:
            if isinstance(member, zipfile.ZipInfo):
                z.writestr(member, EICAR)
            else:
                z.writestr(member[0], member[1])
    return bytearray(buffer.getvalue())


def central_records(data):
    """(offset, name) of every central directory record, from the end record."""
    end = data.rfind(b"PK\x05\x06")
    count, size, at = struct.unpack_from("<HII", data, end + 10)
    records = []
    for _ in range(count):
        assert data[at:at + 4] == b"PK\x01\x02"
        n, e, c = struct.unpack_from("<HHH", data, at + 28)
        records.append((at, bytes(data[at + 46:at + 46 + n]), 46 + n + e + c))
        at += 46 + n + e + c
    return end, records


def record_of(data, name):
    return next(at for at, n, _ in central_records(data)[1] if n == name)


plain = [("eicar.com", EICAR), ("after.txt", AFTER)]

folder = zipfile.ZipInfo("eicar.com", (2025, 1, 15, 12, 0, 0))
folder.external_attr = 0x10
folder.compress_type = zipfile.ZIP_STORED
write("folder-data.zip", zipped([folder, ("after.txt", AFTER)]))

write("byte-before.zip", b"X" + zipped(plain))
write("text-before.zip", b"This archive follows a line of text.\r\n" + zipped(plain))
stub = bytearray(64)
stub[0:2] = b"MZ"
struct.pack_into("<HHHH", stub, 2, 64, 1, 0, 4)  # last page bytes, pages, relocations, header paragraphs
write("program-before.zip", bytes(stub) + zipped(plain))

method = zipped(plain)
struct.pack_into("<H", method, record_of(method, b"eicar.com") + 10, 0)
write("method.zip", method)

size0 = zipped(plain)
struct.pack_into("<I", size0, record_of(size0, b"eicar.com") + 24, 0)
write("size0.zip", size0)

hidden = zipped([("before.txt", b"before it\r\n"), ("eicar.com", EICAR), ("after.txt", AFTER)])
end, records = central_records(hidden)
kept = b"".join(bytes(hidden[at:at + length]) for at, name, length in records if name != b"eicar.com")
directory = records[0][0]
tail = bytearray(hidden[end:])
struct.pack_into("<HHI", tail, 8, len(records) - 1, len(records) - 1, len(kept))
write("hidden.zip", bytes(hidden[:directory]) + kept + bytes(tail))

write("twice.zip", zipped([("eicar.com", EICAR)]) + zipped([("after.txt", AFTER)]))

first = zipped([("after.txt", AFTER[:len(EICAR)])], zipfile.ZIP_STORED)
second = zipped([("eicar.com", EICAR)], zipfile.ZIP_STORED)
assert central_records(first)[1][0][0] == central_records(second)[1][0][0]
write("same-offset.zip", bytes(first + second))

work = tempfile.mkdtemp()
try:
    for name, data in (("big.bin", BIG), ("eicar.com", EICAR), ("after.txt", AFTER)):
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    quiet = dict(cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["zip", "-q", "-s", "64k", "split.zip", "big.bin", "eicar.com", "after.txt"], **quiet)
    subprocess.run(["zip", "-q", "-fz", "zip64.zip", "eicar.com", "after.txt"], **quiet)
    with open(os.path.join(work, "zip64.zip"), "rb") as f:
        zip64 = f.read()
    assert b"PK\x06\x06" in zip64 and b"PK\x06\x07" in zip64
    write("zip64-before.zip", b"This archive follows a line of text.\r\n" + zip64)
    many = os.path.join(work, "many")
    os.mkdir(many)
    names = ["m%03d-%s.txt" % (i, "x" * 190) for i in range(250)] + ["eicar.com"]
    for i, name in enumerate(names):
        with open(os.path.join(many, name), "wb") as f:
            f.write(EICAR if name == "eicar.com" else b"member %d\r\n" % i)
    subprocess.run(["zip", "-q", "-s", "64k", "../many-split.zip"] + names, **dict(quiet, cwd=many))
    subprocess.run(["arj", "a", "-y", "-v50k", "vol.arj", "big.bin", "eicar.com", "after.txt"], **quiet)
    subprocess.run(["gcab", "-c", "-z", "three.cab", "big.bin", "eicar.com", "after.txt"], **quiet)
    for name in sorted(os.listdir(work)):
        if name.startswith(("split.", "many-split.", "vol.")) or name == "three.cab":
            shutil.copyfile(os.path.join(work, name), os.path.join(out, name))
finally:
    shutil.rmtree(work)

# The case is a directory that starts on an earlier part than the end record's.
assert sorted(n for n in os.listdir(out) if n.startswith("many-split.")) == [
    "many-split.z01", "many-split.z02", "many-split.zip"]
with open(os.path.join(out, "many-split.zip"), "rb") as f:
    last = f.read()
disk, directory_disk = struct.unpack_from("<HH", last, last.rfind(b"PK\x05\x06") + 4)
assert last[:4] == b"PK\x01\x02" and directory_disk < disk == 2

with open(os.path.join(out, "three.cab"), "rb") as f:
    cabinet = f.read()
files_at, = struct.unpack_from("<I", cabinet, 16)
data_at, = struct.unpack_from("<I", cabinet, 36)  # the first folder's first CFDATA block
attributes = bytearray(cabinet)
at = files_at
while True:  # CFFILE: size, offset, folder, date, time, attributes, name
    name_end = attributes.index(b"\0", at + 16)
    if attributes[at + 16:name_end] == b"eicar.com":
        struct.pack_into("<H", attributes, at + 14, 0x10)
        break
    at = name_end + 1
write("folder-attr.cab", bytes(attributes))
damaged = bytearray(cabinet)
damaged[data_at] ^= 0x01
write("checksum.cab", bytes(damaged))

EXTRACTORS = {
    ".zip": [["unzip", "-o", "-q", "{archive}", "-d", "{out}"], ["7z", "x", "-y", "-o{out}", "{archive}"],
             ["bsdtar", "-xf", "{archive}", "-C", "{out}"]],
    ".arj": [["arj", "x", "-y", "-v", "{archive}", "{out}/"]],
    ".cab": [["cabextract", "-q", "-d", "{out}", "{archive}"], ["7z", "x", "-y", "-o{out}", "{archive}"],
             ["bsdtar", "-xf", "{archive}", "-C", "{out}"]],
}
rows = []
for name in sorted(os.listdir(out)):
    commands = EXTRACTORS.get(os.path.splitext(name)[1], [])
    for command in commands:
        target = tempfile.mkdtemp()
        try:
            line = [part.replace("{archive}", os.path.join(out, name)).replace("{out}", target) for part in command]
            subprocess.run(line, cwd=out, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            for root, _, files in os.walk(target):
                for f in sorted(files):
                    with open(os.path.join(root, f), "rb") as member:
                        data = member.read()
                    rows.append("%s\t%s\t%s\t%d\t%s\n" % (name, command[0], os.path.relpath(os.path.join(root, f), target),
                                                          len(data), hashlib.sha256(data).hexdigest()))
        finally:
            shutil.rmtree(target)
with open(os.path.join(out, "extracted.tsv"), "w") as listing:
    listing.writelines(rows)

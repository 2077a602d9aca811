#!/usr/bin/env python3
"""Seeds the RAR fuzz corpora from the shared archive fixtures: the header targets get small
archives without their signature, the decompressor targets the packed data of small compressed
members (size prefix as the targets read it: they run slowly, so their seeds stay small) and the
head of every larger PPMd stream (its block header and the model's first steps), and
the whole-extraction target each volume set joined into one input at the target's volume mark
(its replay and long runs read every single fixture as it is from the fixtures folder itself).
Run from the repository root:
    python3 fuzz/unrar/make_corpus.py ../shared/fixtures/archives"""
import os
import re
import sys

SIG4 = b"Rar!\x1a\x07\x00"
SIG5 = b"Rar!\x1a\x07\x01\x00"
MAX_SEED = 6 << 10
MAX_DECODE_SEED = 1 << 10
MAX_DECLARED = 16 << 10
VOLUME_MARK = b"\xffVOLUME\xff"
VOLUME = re.compile(r"^(.*)\.part0*(\d+)\.rar$")


def vint(b, p):
    v = s = 0
    while p < len(b):
        c = b[p]
        p += 1
        v |= (c & 0x7F) << s
        s += 7
        if not c & 0x80:
            return v, p
    raise ValueError


def rar4_members(b):
    p = len(SIG4)
    while p + 7 <= len(b):
        typ, flags, size = b[p + 2], int.from_bytes(b[p + 3:p + 5], "little"), int.from_bytes(b[p + 5:p + 7], "little")
        if size < 7:
            return
        add = int.from_bytes(b[p + 7:p + 11], "little") if (flags & 0x8000 or typ in (0x74, 0x7A)) else 0
        if typ == 0x74 and b[p + 25] != 0x30 and b[p + 24] in (29, 36):
            packed = b[p + size:p + size + add]
            ppmd = not flags & 0x05 and packed[:1] and packed[0] & 0x80  # a whole, plain stream
            yield int.from_bytes(b[p + 11:p + 15], "little"), packed, ppmd
        p += size + add


def rar5_members(b):
    p = len(SIG5)
    while p + 5 < len(b):
        try:
            hsize, q = vint(b, p + 4)
            end = q + hsize
            typ, q = vint(b, q)
            flags, q = vint(b, q)
            if flags & 1:
                _, q = vint(b, q)
            data = 0
            if flags & 2:
                data, q = vint(b, q)
            if typ == 2:
                fflags, q = vint(b, q)
                unp, q = vint(b, q)
                _, q = vint(b, q)
                q += 4 if fflags & 2 else 0
                q += 4 if fflags & 4 else 0
                comp, q = vint(b, q)
                if (comp >> 7) & 7 and not comp & 0x3F:
                    yield unp, b[end:end + data], False
            p = end + data
        except (ValueError, IndexError):
            return


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def volume_sets(fixtures, out):
    sets = {}
    for name in sorted(os.listdir(fixtures)):
        if not name.startswith("rar"):
            continue
        b = open(os.path.join(fixtures, name), "rb").read()
        volume = VOLUME.match(name)
        if volume:
            sets.setdefault(volume.group(1), []).append((int(volume.group(2)), b))
    for stem, volumes in sets.items():
        write(os.path.join(out, "archive_extract"), stem + ".volumes",
              VOLUME_MARK.join(b for _, b in sorted(volumes)))


def main(fixtures):
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    volume_sets(fixtures, out)
    ppmd_heads = set()
    for name in sorted(os.listdir(fixtures)):
        if not name.startswith("rar"):
            continue
        b = open(os.path.join(fixtures, name), "rb").read()
        # Seeds of a volume set are named ".volN" after the volume they come from.
        stem = re.sub(r"\.part(?=\d)", ".vol", os.path.splitext(name)[0])
        if b.startswith(SIG5):
            fmt, members, sig = "rar5", rar5_members(b), SIG5
        elif b.startswith(SIG4):
            fmt, members, sig = "rar4", rar4_members(b), SIG4
        else:
            continue
        if len(b) <= MAX_SEED:
            write(os.path.join(out, fmt + "_headers"), stem, b[len(sig):])
        target = "unpack50" if fmt == "rar5" else "unpack29"
        for i, (unp, packed, ppmd) in enumerate(members):
            size = min(unp, MAX_DECLARED).to_bytes(2, "little")
            if len(packed) <= MAX_DECODE_SEED:
                write(os.path.join(out, target), "%s_%d" % (stem, i), size + b"\x00" + packed)
            elif ppmd and packed[:MAX_DECODE_SEED] not in ppmd_heads:
                ppmd_heads.add(packed[:MAX_DECODE_SEED])
                write(os.path.join(out, target), "%s_%d_ppmd_head" % (stem, i), size + b"\x00" + packed[:MAX_DECODE_SEED])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "../shared/fixtures/archives")

#!/usr/bin/env python3
"""Makes ZIP archives with the independent writers Debian ships (Python's zipfile, Info-ZIP zip,
7z, bsdtar) at deflate levels 1, 6 and 9, for the ZIP reader's tests. Every archive holds the same
members: zeros, text and random bytes of sizes on and beside the 64 KiB multiples up to 1 MiB
(the reader's inflate works in 64 KiB steps, so these are the sizes where the last output meets a
step's end). A member's bytes follow from its name alone ("text-0065536.txt": the first 65536
bytes of the text stream), so a test compares every byte with what the writer was given by making
the same bytes again (writer_contents.h holds the same generator). zips.tsv lists every archive's
members: archive, member, size. names.zip is zipfile's archive of three small text members, the
second with a name outside ASCII (which zipfile stores as UTF-8 and flags so)."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

MASK = (1 << 64) - 1
STEP = 64 * 1024
VOCABULARY_SIZE = 2048


def numbers(seed):
    """splitmix64: a plain, well-mixed 64-bit sequence that is easy to write again in C++."""
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        yield z ^ (z >> 31)


def vocabulary():
    """2048 words of 2 to 9 lower-case letters: text that deflate packs to about 40 %, not to nothing."""
    words = []
    for n in numbers(3):
        if len(words) == VOCABULARY_SIZE:
            break
        length, n = 2 + n % 8, n >> 3
        words.append(bytes(ord("a") + (n >> (5 * i)) % 26 for i in range(length)))
    return words


def stream(kind, size):
    if kind == "zeros":
        return bytes(size)
    parts, length = [], 0
    if kind == "random":
        for n in numbers(1):
            if length >= size:
                break
            parts.append(n.to_bytes(8, "little"))
            length += 8
    else:  # words of the vocabulary, a line break after about one word in twelve
        words = vocabulary()
        for n in numbers(2):
            if length >= size:
                break
            word = words[n % VOCABULARY_SIZE] + (b"\n" if (n >> 16) % 12 == 0 else b" ")
            parts.append(word)
            length += len(word)
    return b"".join(parts)[:size]


def sizes(kind):
    # Every multiple for zeros, which cost nothing to pack; fewer for text and random bytes
    # (stored blocks), which fill the disk and the writers' time.
    multiples = {"zeros": range(1, 17), "text": (1, 2, 3, 4, 5, 6, 7, 8, 16), "random": (1, 2, 16)}[kind]
    out = [0, 1] if kind == "zeros" else []
    for k in multiples:
        out += [k * STEP - 1, k * STEP, k * STEP + 1]
    return out


def members():
    names = []
    for kind, ext in (("zeros", "bin"), ("text", "txt"), ("random", "bin")):
        names += ["%s-%07d.%s" % (kind, size, ext) for size in sizes(kind)]
    return names


def write_python(archive, files, level, folder):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
        for name in files:
            z.write(os.path.join(folder, name), name)


def run(command, folder):
    subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL, timeout=600)


WRITERS = {
    "python": write_python,
    "zip": lambda archive, files, level, folder: run(["zip", "-q", "-X", "-%d" % level, archive] + files, folder),
    "7z": lambda archive, files, level, folder: run(
        ["7z", "a", "-bd", "-tzip", "-mm=Deflate", "-mx=%d" % level, archive] + files, folder),
    "bsdtar": lambda archive, files, level, folder: run(
        ["bsdtar", "-c", "-f", archive, "--format", "zip", "--options", "zip:compression-level=%d" % level] + files,
        folder),
}


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    names = members()
    folder = tempfile.mkdtemp()
    rows = []
    try:
        longest = {}
        for name in names:
            kind, size = name.split("-")[0], int(name.split("-")[1].split(".")[0])
            if kind not in longest:
                longest[kind] = stream(kind, max(sizes(kind)))
            with open(os.path.join(folder, name), "wb") as f:
                f.write(longest[kind][:size])
        for writer, write in WRITERS.items():
            for level in (1, 6, 9):
                archive = "%s-%d.zip" % (writer, level)
                target = os.path.join(out, archive)
                if os.path.exists(target):
                    os.remove(target)
                write(target, names, level, folder)
                rows += ["%s\t%s\t%s\n" % (archive, name, name.split("-")[1].split(".")[0].lstrip("0") or "0")
                         for name in names]
    finally:
        shutil.rmtree(folder)
    with open(os.path.join(out, "zips.tsv"), "w") as listing:
        listing.writelines(rows)
    with zipfile.ZipFile(os.path.join(out, "names.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in (("first.txt", "first member\n"), ("\u00fcber.txt", "u umlaut\n"), ("last.txt", "last\n")):
            z.writestr(name, text)


main()

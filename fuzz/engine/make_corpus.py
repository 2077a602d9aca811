#!/usr/bin/env python3
"""Writes the small seed corpora of the engine's fuzz targets (run from this folder)."""
import struct

def pe():
    b = bytearray(0x600)
    b[0:2] = b"MZ"; struct.pack_into("<I", b, 0x3C, 0x80); b[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<HHxxxxxxxxxxxxH", b, 0x84, 0x8664, 1, 0xF0)
    struct.pack_into("<H", b, 0x98, 0x20B); struct.pack_into("<I", b, 0x98 + 16, 0x1010)
    struct.pack_into("<I", b, 0x98 + 60, 0x400)
    s = 0x98 + 0xF0
    b[s:s + 5] = b".text"; struct.pack_into("<IIII", b, s + 8, 0x200, 0x1000, 0x200, 0x400)
    return bytes(b)

def elf():
    b = bytearray(0x100)
    b[0:6] = b"\x7fELF\x02\x01"; struct.pack_into("<QQ", b, 24, 0x400078, 64)
    struct.pack_into("<HH", b, 54, 56, 1); struct.pack_into("<IIQQ", b, 64, 1, 0, 0, 0x400000)
    struct.pack_into("<Q", b, 96, 0x100)
    return bytes(b)

detect = {
    "pe": b"\x01" + pe(), "pe-overlay": b"\x01" + pe() + b"O" * 64, "elf": b"\x00" + elf(),
    "dos": b"\x01MZ" + b"\x90" * 62, "zip": b"\x00PK\x03\x04" + b"\0" * 26, "mail": b"\x00Received: x\r\nFrom: a\r\n\r\nb",
    "vbs": b"\x02MsgBox 1\r\n", "ole": b"\x00\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 24, "text": b"\x09hello\n",
    # the anti-virus test file (in two halves, so this script is not it), named .txt
    "test-file": b"\x09" + b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + b"EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*\r\n",
}
for name, data in detect.items():
    open(f"corpus/kernel_detect/{name}", "wb").write(data)

footer = b"ZARNSIG1" + struct.pack("<QHHHH", 4, 1, 1, 256, 0) + bytes(range(8))
trailer = {
    "binary": b"data" + bytes(256) + footer,
    "list": b"a.avb\r\nBase/b.avb\r\n;ZARNSIG1 0001020304050607 " + b"A" * 340 + b"==\r\n",
    "plain": b"no trailer here",
}
for name, data in trailer.items():
    open(f"corpus/signature_trailer/{name}", "wb").write(data)

# The process list's table: flags, operations (op, pid), then the head of the shared bytes.
def table(magic, count, entries):
    b = struct.pack("<II", magic, count)
    for pid, registrations, name in entries:
        b += struct.pack("<II", pid, registrations) + name.ljust(260, b"\0")
    return b

MAGIC = 0x024C505A  # "ZPL", layout 2
listed = [(1, 1, b"a.exe"), (2, 3, b"b.exe"), (10, 1, b"ended.exe")]
process_table = {
    "listed": b"\x00\x06" + bytes([0, 3, 1, 2, 0, 4, 2, 1, 3, 0, 1, 1]) + table(MAGIC, 3, listed),
    "count-65": b"\x00\x02" + bytes([0, 7, 2, 64]) + table(MAGIC, 65, listed),
    "count-100000": b"\x00\x01" + bytes([0, 7]) + table(MAGIC, 100000, listed),
    "layout-1": b"\x00\x01" + bytes([2, 0]) + table(0x4C50525A, 3, listed),
    "short": b"\x03\x01" + bytes([0, 9]) + table(MAGIC, 3, listed)[:200],
    "empty": b"\x00\x04" + bytes([0, 1, 0, 2, 1, 1, 3, 0]),
}
for name, data in process_table.items():
    open(f"corpus/process_table/{name}", "wb").write(data)

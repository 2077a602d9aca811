#!/usr/bin/env python3
"""Makes Outlook Express 4 message-base fixtures (.mbx: a 0x54-byte "JMF6" header, then one
16-byte record per message: marker 7F 00 7F 00, number, record length, message size, then the
text padded to 16 bytes): many.mbx (400 records; every seventh deleted, which in this format
only its index file records, so its bytes stay in the base), truncated.mbx, edge.mbx."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import messages  # noqa: E402


def base(records):
    out = bytearray(b"JMF6" + struct.pack("<HHII", 3, 1, len(records), max([n for n, _ in records] + [0]) + 1))
    out += bytes(0x54 - len(out))
    for number, data in records:
        span = 16 + (len(data) + 15) // 16 * 16
        out += struct.pack("<IIII", 0x007F007F, number, span, len(data)) + data + bytes(span - 16 - len(data))
    return bytes(out)


def main(out):
    os.makedirs(out, exist_ok=True)
    many = base(messages.corpus(30, 400))
    open(os.path.join(out, "many.mbx"), "wb").write(many)
    open(os.path.join(out, "truncated.mbx"), "wb").write(many[: len(many) * 3 // 5 + 9])
    open(os.path.join(out, "edge.mbx"), "wb").write(base(messages.edge_cases(26)))


if __name__ == "__main__":
    main(sys.argv[1])

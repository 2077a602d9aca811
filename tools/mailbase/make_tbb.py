#!/usr/bin/env python3
"""Makes TheBat message-base fixtures (layout in plugins/mailbase/LAYOUT.md): many.tbb (400 records,
every seventh marked deleted), truncated.tbb (many.tbb cut inside a record), edge.tbb (messages
25 to 28, see messages.py)."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import messages  # noqa: E402

HEADER = 64


def dos_date_time(number):
    # Spread over the day, so that some are dated after 16:00 (their DOS time has the top bit set).
    hour, minute = number * 7 % 24, number % 60
    return ((2003 - 1980) << 25 | (1 + number % 12) << 21 | (1 + number % 28) << 16 | hour << 11 | minute << 5)


def base(records):
    out = bytearray(b"TBB\x1a" + struct.pack("<I", HEADER) + bytes(HEADER - 8))
    for number, data, deleted in records:
        span = 48 + (len(data) + 3) // 4 * 4
        out += b"TBM\x1a" + struct.pack("<IIIII", 1 if deleted else 0, 0, dos_date_time(number), number, 0x20)
        out += bytes(12) + struct.pack("<III", len(data), span, 0)
        out += data + bytes(span - 48 - len(data))
    return bytes(out)


def main(out):
    os.makedirs(out, exist_ok=True)
    many = base([(n, d, n % 7 == 0) for n, d in messages.corpus(23, 400)])
    open(os.path.join(out, "many.tbb"), "wb").write(many)
    open(os.path.join(out, "truncated.tbb"), "wb").write(many[: len(many) * 3 // 5 + 17])
    open(os.path.join(out, "edge.tbb"), "wb").write(base([(n, d, False) for n, d in messages.edge_cases(26)]))


if __name__ == "__main__":
    main(sys.argv[1])

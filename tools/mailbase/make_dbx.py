#!/usr/bin/env python3
"""Makes Outlook Express 5/6 message-base fixtures (.dbx): the 0x24BC-byte file header (signature,
item count at 0xC4, root of the index tree at 0xE4), index-tree nodes of up to 50 entries in
two levels, one message-info object per message (index 0: its number, direct; index 4: its
first data block, through the object's data; index 8: its subject) and 0x200-byte data blocks
chained by their next pointers. many.dbx holds 400 messages and the data of deleted ones that
no index names; truncated.dbx is it cut in the middle; edge.dbx holds messages 25 to 28;
folders.dbx is edge.dbx under a name that is not a message base."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import messages  # noqa: E402

HEADER = 0x24BC
NODE = 0x18 + 0x33 * 12
PER_NODE = 50


class Writer:
    def __init__(self):
        self.data = bytearray(HEADER)
        self.data[0:8] = bytes([0xCF, 0xAD, 0x12, 0xFE, 0xC5, 0xFD, 0x74, 0x6F])
        self.data[8:28] = bytes.fromhex("66e3d1119a4e00c04fa309d40500000005000000")

    def put(self, blob):
        at = len(self.data)
        self.data += blob
        return at

    def text(self, data):
        """The message's chained data blocks; the first block's offset."""
        chunks = [data[i:i + 0x200] for i in range(0, len(data), 0x200)] or [b""]
        first = len(self.data)
        for i, chunk in enumerate(chunks):
            at = len(self.data)
            nxt = at + 16 + 0x200 if i + 1 < len(chunks) else 0
            self.put(struct.pack("<IIHHI", at, 0x200, len(chunk), 0, nxt) + chunk + bytes(0x200 - len(chunk)))
        return first

    def info(self, number, block, subject):
        payload = struct.pack("<I", block) + subject + b"\0"
        entries = struct.pack("<I", 0x80 | number << 8) + struct.pack("<I", 0x04 | 0 << 8) + struct.pack("<I", 0x08 | 4 << 8)
        body = entries + payload
        at = len(self.data)
        self.put(struct.pack("<IIHBB", at, len(body), 0, 3, 0) + body)
        return at


def subject_of(data):
    for line in data.split(b"\r\n"):
        if line.startswith(b"Subject: "):
            return line[9:]
    return b""


def base(records, deleted=()):
    w = Writer()
    # The index nodes come first, as in a base that grew after its tree was made, so that a cut
    # base keeps its tree: their places are reserved now and filled once the objects exist.
    count = len(records)
    groups_needed = (count + PER_NODE - 1) // PER_NODE
    nodes_needed = 0 if count == 0 else (1 if groups_needed == 1 else groups_needed + 1)
    reserved = [w.put(bytes(NODE)) for _ in range(nodes_needed)]
    infos = []
    for number, data in records:
        infos.append(w.info(number, w.text(data), subject_of(data)))
    for data in deleted:  # text no index reaches any more
        w.text(data)
    groups = [infos[i:i + PER_NODE] for i in range(0, len(infos), PER_NODE)]
    places = iter(reserved)

    def node(entries, left=0):
        at = next(places)
        blob = struct.pack("<IIIIBBHI", at, 0, left, 0, 0, len(entries), 0, len(entries))
        for info, child in entries:
            blob += struct.pack("<III", info, child, 0)
        w.data[at:at + len(blob)] = blob
        return at

    # Two levels: the first group is the root's left child; each later group hangs below one
    # root entry, whose own message comes just before the group's in the walk.
    if not groups:
        root = 0
    elif len(groups) == 1:
        root = node([(i, 0) for i in groups[0]])
    else:
        root = next(places)
        left = node([(i, 0) for i in groups[0]])
        entries = [(g[0], node([(i, 0) for i in g[1:]]) if len(g) > 1 else 0) for g in groups[1:]]
        blob = struct.pack("<IIIIBBHI", root, 0, left, 0, 0, len(entries), 0, len(entries))
        for info, child in entries:
            blob += struct.pack("<III", info, child, 0)
        w.data[root:root + len(blob)] = blob
    struct.pack_into("<I", w.data, 0xC4, len(infos))
    struct.pack_into("<I", w.data, 0xE4, root)
    struct.pack_into("<I", w.data, 0x7C, len(w.data))
    return bytes(w.data)


def main(out):
    os.makedirs(out, exist_ok=True)
    corpus = messages.corpus(24, 440)
    kept = [(n, d) for n, d in corpus if n % 11 != 0][:400]
    many = base(kept, [d for n, d in corpus if n % 11 == 0])
    open(os.path.join(out, "many.dbx"), "wb").write(many)
    open(os.path.join(out, "truncated.dbx"), "wb").write(many[: len(many) // 2 + 5])
    edge = base(messages.edge_cases(26))
    open(os.path.join(out, "edge.dbx"), "wb").write(edge)
    open(os.path.join(out, "folders.dbx"), "wb").write(edge)


if __name__ == "__main__":
    main(sys.argv[1])

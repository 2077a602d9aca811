#!/usr/bin/env python3
"""Peer of the mail benchmark: Python's email package reading every message
of each file and decoding every part (payload, Subject, From).
Prints: file messages parts seconds, one line per file."""
import email
import email.header
import email.policy
import mailbox
import sys
import time


def decode(msg):
    parts = 0
    email.header.decode_header(msg.get("Subject", ""))
    email.header.decode_header(msg.get("From", ""))
    for part in msg.walk():
        if part.is_multipart():
            continue
        part.get_payload(decode=True)
        parts += 1
    return parts


for path in sys.argv[1:]:
    start = time.perf_counter()
    messages = parts = 0
    if path.endswith(".mbox"):
        for msg in mailbox.mbox(path, create=False):
            messages += 1
            parts += decode(msg)
    else:
        with open(path, "rb") as f:
            msg = email.message_from_binary_file(f, policy=email.policy.compat32)
        messages, parts = 1, decode(msg)
    print(path, messages, parts, "%.4f" % (time.perf_counter() - start))

#!/usr/bin/env python3
"""Writes the messages of the attachment-scaling benchmark (bench/mail/attachments_run.sh), each
made by Python's email package: one text part and COUNT attachments of SIZE random bytes each,
base64 as the package writes it (76-column lines), with a name of their own.
  attachments_<COUNT>.eml  for each COUNT given
Usage: make_attachment_messages.py OUTPUT_FOLDER SIZE COUNT...
"""
import email.policy
import os
import random
import sys
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

out, size, counts = sys.argv[1], int(sys.argv[2]), [int(c) for c in sys.argv[3:]]
os.makedirs(out, exist_ok=True)
rng = random.Random(1)
# One block of bytes, each attachment a different cut of it: a message of 8,000 is made fast.
block = bytes(rng.getrandbits(8) for _ in range(size + 8192))

for count in counts:
    msg = MIMEMultipart()
    msg["From"] = "ann@example.com"
    msg["To"] = "bob@example.com"
    msg["Subject"] = "%d attachments" % count
    msg["Date"] = "Tue, 3 Jun 2003 12:00:00 +0000"
    msg.attach(MIMEText("see the attachments"))
    for i in range(count):
        start = i % 8192
        part = MIMEApplication(block[start:start + size], Name="file%05d.bin" % i)
        part.add_header("Content-Disposition", "attachment", filename="file%05d.bin" % i)
        msg.attach(part)
    with open(os.path.join(out, "attachments_%d.eml" % count), "wb") as f:
        f.write(msg.as_bytes(policy=email.policy.compat32.clone(linesep="\n")))

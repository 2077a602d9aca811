#!/usr/bin/env python3
"""Writes the benchmark inputs of the mail reader into a folder:
  large.mbox  1,000 messages with base64, quoted-printable and UUE attachments (about 100 MB);
              every 50th also carries the anti-virus test file as a base64 attachment
  small.mbox  20,000 small plain messages; every 500th carries the test file instead of its body
  eicar.hdb   a hash signature for each copy of the test file (each copy is the standard file
              followed by its own number of blanks, so that the copies tell the messages apart)
  and the pathological single messages, each at size N and 2N for the scaling check:
  long_line_{1,2}.eml   one body line of 8 / 16 MB (base64 attachment)
  long_line_wrapped_1.eml  the 8 MB line's text wrapped at 76 columns
  subject_{1,2}.eml     a Subject of 0.5 / 1 MB of encoded words
  headers_{1,2}.eml     100,000 / 200,000 header lines
  parts_{1,2}.eml       50,000 / 100,000 MIME parts
  addresses_{1,2}.eml   a To list of 0.5 / 1 MB (quoted names, groups, "a<>" runs)
Usage: make_inputs.py OUTPUT_FOLDER
"""
import base64
import binascii
import hashlib
import os
import random
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(1)
# The standard anti-virus test file (kept in two halves, so that this source is not the file).
EICAR = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + b"EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
copies = []  # the test-file copies written, one per carrying message


def eicar_copy():
    """The next copy of the test file: the file and as many blanks as copies came before."""
    data = EICAR + b" " * len(copies)
    assert len(data) <= 128  # the test file's published form allows trailing blanks up to 128 bytes
    copies.append(data)
    return len(copies) - 1, base64.b64encode(data).decode() + "\n"


def blob(n):
    return bytes(rng.getrandbits(8) for _ in range(n))


def wrap(text, width=76):
    return "\n".join(text[i:i + width] for i in range(0, len(text), width)) + "\n"


def qp(data):
    lines, line = [], ""
    for b in data:
        c = chr(b)
        piece = c if (33 <= b <= 126 and c != "=") or c == " " else "=%02X" % b
        if len(line) + len(piece) > 75:
            lines.append(line + "=")
            line = ""
        line += piece
    lines.append(line)
    return "\n".join(lines) + "\n"


def uue(data, name):
    body = "".join(binascii.b2a_uu(data[i:i + 45]).decode() for i in range(0, len(data), 45))
    return "begin 644 %s\n%s`\nend\n" % (name, body)


def message(i, parts):
    head = ("From sender%d@example.com Mon Jan  1 10:00:00 2001\n"
            "From: =?iso-8859-1?Q?Ren=E9_Sender?= <sender%d@example.com>\n"
            "To: \"Doe, Jane\" <jane@example.com>, bob@example.com\n"
            "Subject: =?koi8-r?B?8NLJ18XU?= message %d\n"
            "Date: Tue, 3 Jun 2003 08:15:00 +0200\n"
            "MIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"b%d\"\n\n"
            "This is a multi-part message.\n" % (i, i, i, i))
    body = ""
    for ctype, cte, name, payload in parts:
        body += "--b%d\nContent-Type: %s; name=\"%s\"\nContent-Transfer-Encoding: %s\n" % (i, ctype, name, cte)
        body += "Content-Disposition: attachment; filename=\"%s\"\n\n%s" % (name, payload)
    return head + body + "--b%d--\n\n" % i


def write(name, text):
    with open(os.path.join(out, name), "w", encoding="latin-1", newline="\n") as f:
        f.write(text)


# One set of attachment bytes, varied per message by a prefix, keeps generation fast.
b64_data, qp_data, uu_data = blob(45000), blob(9000), blob(12000)
with open(os.path.join(out, "large.mbox"), "w", encoding="latin-1", newline="\n") as f:
    for i in range(1000):
        tag = b"%06d" % i
        parts = [
            ("application/octet-stream", "base64", "data%d.bin" % i, wrap(base64.b64encode(tag + b64_data).decode())),
            ("text/plain", "quoted-printable", "note%d.txt" % i, qp(tag + qp_data)),
            ("application/octet-stream", "x-uue", "old%d.bin" % i, uue(tag + uu_data, "old%d.bin" % i)),
        ]
        if i % 50 == 25:
            k, text = eicar_copy()
            parts.append(("application/octet-stream", "base64", "eicar%d.com" % k, text))
        f.write(message(i, parts))

with open(os.path.join(out, "small.mbox"), "w", encoding="latin-1", newline="\n") as f:
    for i in range(20000):
        head = ("From s%d@example.com Mon Jan  1 10:00:00 2001\nFrom: Someone <s%d@example.com>\n"
                "To: r@example.com\nSubject: hello %d\nDate: 3 Jun 2003 08:15:00 GMT\n" % (i, i, i))
        if i % 500 == 250:
            k, text = eicar_copy()
            f.write(head + "Content-Type: application/octet-stream; name=\"eicar%d.com\"\n"
                    "Content-Transfer-Encoding: base64\n\n%s\n" % (k, text))
        else:
            f.write(head + "\nShort body line one.\nShort body line two.\n\n")

with open(os.path.join(out, "eicar.hdb"), "w") as f:
    for k, data in enumerate(copies):
        f.write("%s:%d:Bench.Eicar.%d\n" % (hashlib.md5(data).hexdigest(), len(data), k))

for k, scale in ((1, 1), (2, 2)):
    line = base64.b64encode(blob(3 * 1024 * 1024) * 2 * scale)[: 8 * 1024 * 1024 * scale].decode()
    head = ("Subject: long\nContent-Type: application/octet-stream; name=x\n"
            "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=x\n\n")
    write("long_line_%d.eml" % k, head + line + "\n")
    if k == 1:
        write("long_line_wrapped_1.eml", head + wrap(line))
    word = "=?iso-8859-1?Q?Caf=E9_au_lait?= "
    write("subject_%d.eml" % k, "Subject: " + word * (512 * 1024 * scale // len(word)) + "\n\nbody\n")
    write("headers_%d.eml" % k, "".join("X-H%d: value %d\n" % (j, j) for j in range(100000 * scale))
          + "Subject: many\n\nbody\n")
    item = '"Doe, J%d" <j@example.com>, Team: a@b.c, (x) d@e.f; a<>a<>a<>, '
    write("addresses_%d.eml" % k, "To: " + "".join(item % j for j in range(512 * 1024 * scale // len(item)))
          + "\nSubject: many\n\nbody\n")
    write("parts_%d.eml" % k, "Content-Type: multipart/mixed; boundary=p\n\n"
          + "--p\nContent-Type: text/plain\n\npart\n" * (50000 * scale) + "--p--\n")

#!/usr/bin/env python3
"""Writes the mail forms the engine's mail test reads, one file per form, each carrying the
anti-virus test file (written from its standard string, never kept whole in the source tree)
the way real mail programs write or accept it. Python's email package writes each message;
where a form is one it does not write (blanks after a boundary, no blank after a colon, a
stray header line, a trailing NUL), the script changes the text it wrote. Every file is then
read back with Python's own parser (and its uu and base64 decoders), and the script fails
unless that independent reader finds the test file where the engine test expects it. A few
forms are ones Python's parser itself does not take (a byte-order mark, a blank before a
colon, stray lines before the MIME fields, a lower-case envelope line): for those it reads the
text as a mail program sees it (the mark dropped, the blank dropped, the stray lines passed
over, the envelope line as written), given beside the form.
Usage: make_mail_forms.py OUTPUT_FOLDER
"""
import base64
import binascii
import email
import email.policy
import mailbox
import os
import sys
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

EICAR = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$" + b"EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
DATE = "Tue, 3 Jun 2003 12:00:00 +0000"
out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def headed(msg, subject):
    msg["From"] = "ann@example.com"
    msg["To"] = "bob@example.com"
    msg["Subject"] = subject
    msg["Date"] = DATE
    return msg


def attachment(data, name, cte="base64"):
    part = MIMEApplication(data, Name=name) if cte == "base64" else MIMEApplication(b"", Name=name)
    if cte != "base64":
        del part["Content-Transfer-Encoding"]
        part.set_payload(uu_block(data, name))
        part["Content-Transfer-Encoding"] = cte
    part.add_header("Content-Disposition", "attachment", filename=name)
    return part


def uu_block(data, name, line_bytes=45):
    lines = "".join(binascii.b2a_uu(data[i:i + line_bytes], backtick=True).decode()
                    for i in range(0, len(data), line_bytes))
    return "begin 644 %s\n%s`\nend\n" % (name, lines)


def mixed(subject, *parts, boundary=None):
    msg = headed(MIMEMultipart(boundary=boundary), subject)
    msg.preamble = "This is a multi-part message in MIME format."
    for part in parts:
        msg.attach(part)
    return msg


def text(msg):
    return msg.as_string(policy=email.policy.compat32.clone(linesep="\n"))


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data.encode("latin-1") if isinstance(data, str) else data)


# What Python's own reader finds in a written file: the decoded leaves of each message, and
# the UU blocks inside text (which no MIME reader decodes as parts).
def leaves(msg):
    found = []
    for part in msg.walk():
        if part.is_multipart():
            continue
        # The transfer encoding as RFC 2045 reads it (Python's header parser drops comments);
        # its payload decoder compares the raw value.
        cte = part.get("Content-Transfer-Encoding")
        if cte is not None:
            token = email.policy.default.header_factory("Content-Transfer-Encoding", str(cte)).cte
            if token != str(cte).strip().lower():
                part.replace_header("Content-Transfer-Encoding", token)
        payload = part.get_payload(decode=True) or b""
        found.append(payload)
        found.extend(uu_blocks(payload))
        # A message sent as an attachment, read as the message it is.
        if (part.get_filename() or "").endswith(".eml"):
            found.extend(leaves(email.message_from_bytes(payload, policy=email.policy.compat32)))
    return found


def uu_blocks(payload):
    blocks, lines, inside = [], [], False
    for line in payload.split(b"\n"):
        if line.startswith(b"begin "):
            inside, lines = True, []
        elif inside and line.strip() == b"end":
            try:
                blocks.append(b"".join(binascii.a2b_uu(l) for l in lines if l.strip()))
            except binascii.Error:
                pass  # a broken block: nothing of it
            inside = False
        elif inside:
            lines.append(line + b"\n")
    return blocks


def check(name, mbox=False, as_read=None):
    path = os.path.join(out, name)
    if as_read is not None:
        path = os.path.join(out, name + ".as-read")
        write(name + ".as-read", as_read)
    if mbox:
        box = mailbox.mbox(path, create=False)
        messages = list(box)
        box.close()
    else:
        with open(path, "rb") as f:
            messages = [email.message_from_binary_file(f, policy=email.policy.compat32)]
    if as_read is not None:
        os.remove(path)
    if not any(leaf.startswith(EICAR) for msg in messages for leaf in leaves(msg)):
        sys.exit("%s: Python's email package does not find the test file" % name)


forms = {}
as_read = {}  # the text a mail program reads, for the forms Python's parser does not take

# Content-Type parameters in another order than "boundary" last.
for name, subject, value in (
        ("params-charset-after.eml", "charset after", "multipart/mixed; boundary=ZZ; charset=us-ascii"),
        ("params-format-flowed.eml", "format after", "multipart/mixed; boundary=UP; format=flowed"),
        ("params-charset-before.eml", "charset before", 'multipart/mixed; charset=koi8-r; boundary="QQ"')):
    msg = mixed(subject, MIMEText("see the attachment"), attachment(EICAR, "eicar.com"),
                boundary=value.split("boundary=")[1].split(";")[0].strip('"'))
    msg.replace_header("Content-Type", value)
    forms[name] = text(msg)

# Boundary lines followed by transport padding.
body = text(mixed("padded boundaries", MIMEText("see the attachment"), attachment(EICAR, "eicar.com"),
                  boundary="pad"))
forms["boundary-padding.eml"] = body.replace("\n--pad\n", "\n--pad \t \n").replace("\n--pad--\n", "\n--pad--  \n")

# The transfer encoding with two blanks after the colon, in upper case.
part = attachment(EICAR, "eicar.com")
part.replace_header("Content-Transfer-Encoding", " BASE64")
forms["encoding-blanks.eml"] = text(mixed("two blanks", MIMEText("see the attachment"), part))

# Part header lines without a blank after the colon.
body = text(mixed("no blank after colon", MIMEText("see the attachment"), attachment(EICAR, "eicar.com"),
                  boundary="nb"))
head, _, parts = body.partition("\n--nb\n")
forms["header-no-blank.eml"] = head + "\n--nb\n" + parts.replace(": ", ":")

# mixed[alternative[text, related[html, img]], attachment]: "--A--" and "--M--" in a row.
related = MIMEMultipart("related")
related.attach(MIMEText("<p>see the attachment</p>", "html"))
related.attach(MIMEApplication(b"\x89PNG\r\n\x1a\n", "png", Name="logo.png"))
alternative = MIMEMultipart("alternative")
alternative.attach(MIMEText("see the attachment"))
alternative.attach(related)
forms["nested-alternative.eml"] = text(mixed("closing lines in a row", alternative, attachment(EICAR, "eicar.com")))

# UU data under its MIME names, in any case.
for name, cte in (("x-uuencode.eml", "x-uuencode"), ("uuencode-upper.eml", "UUENCODE"), ("x-uue.eml", "x-uue")):
    forms[name] = text(mixed("uu as " + cte, MIMEText("see the attachment"), attachment(EICAR, "eicar.com", cte)))

# A UU part that fails before a good attachment.
broken = attachment(b"", "broken.bin", "x-uuencode")
broken.set_payload("begin 644 broken.bin\n#86)c\n`\nend\n")
forms["failed-uu-first.eml"] = text(mixed("a failed part first", broken, attachment(EICAR, "eicar.com")))

# UU blocks in plain text: lines of fewer than 45 bytes, inside a MIME text part, beside a plain body.
plain = headed(email.message.Message(), "short uu lines")
plain.set_payload("the file follows\n" + uu_block(EICAR, "eicar.com", line_bytes=34))
forms["uu-short-lines.eml"] = text(plain)
forms["uu-in-text-part.eml"] = text(mixed("uu in a text part", MIMEText(
    "the file follows\n" + uu_block(EICAR, "eicar.com") + "and text after it\n")))
plain = headed(email.message.Message(), "body beside uu")
plain.set_payload(EICAR.decode() + "\n\n" + uu_block(b"meeting notes\r\n" * 4, "notes.txt"))
forms["body-beside-uu.eml"] = text(plain)
plain = headed(email.message.Message(), "failed uu block first")
plain.set_payload("begin 644 broken.bin\n#86)c\n`\nend\n" + uu_block(EICAR, "eicar.com"))
forms["failed-uu-plain.eml"] = text(plain)

# An attachment 20 levels deep, and a sibling after the deep branch.
deep = attachment(EICAR, "deep.com")
for level in range(19):
    branch = MIMEMultipart()
    branch.attach(MIMEText("level %d" % level))
    branch.attach(deep)
    deep = branch
forms["nested-20.eml"] = text(mixed("twenty levels", deep, attachment(EICAR, "after.com")))

# Relay signatures (folded by the default policy, as mail services fold them) fill the first 20
# lines, before the usual fields.
msg = email.message.EmailMessage(policy=email.policy.default.clone(linesep="\n"))
for i in range(1, 4):
    msg["ARC-Seal"] = "i=%d; a=rsa-sha256; t=1700000000; cv=pass; d=example.com; s=arc-20160816; b=%s" % (
        i, " ".join(["Q" * 40] * 3))
    msg["ARC-Message-Signature"] = "i=%d; a=rsa-sha256; c=relaxed/relaxed; d=example.com; s=arc; bh=%s" % (
        i, " ".join(["R" * 40] * 2))
headed(msg, "relay signatures")
msg.set_content("see the attachment")
msg.add_attachment(EICAR, maintype="application", subtype="octet-stream", filename="eicar.com")
forms["arc-headers.eml"] = msg.as_string()
assert forms["arc-headers.eml"].split("\nFrom: ")[0].count("\n") >= 19

# A stray header line without a colon among the fields.
body = text(mixed("stray line", MIMEText("see the attachment"), attachment(EICAR, "eicar.com")))
head, _, rest = body.partition("\n\n")
forms["stray-header-line.eml"] = head + "\nthis header line has no colon\nX-Mailer: Example Mail 2.1\n\n" + rest

# An mbox (written by Python's mailbox module) ending in one NUL byte.
box_path = os.path.join(out, "mbox-nul-end.tmp")
if os.path.exists(box_path):
    os.remove(box_path)
box = mailbox.mbox(box_path)
box.add(headed(MIMEText("first message"), "first"))
box.add(mixed("second", MIMEText("see the attachment"), attachment(EICAR, "eicar.com")))
box.close()
with open(box_path, "rb") as f:
    box_bytes = f.read()
forms["mbox-nul-end.mbx"] = box_bytes + b"\0"
# The same mbox with CRLF line ends, as mail programs on Windows write it.
forms["mbox-crlf.mbx"] = box_bytes.replace(b"\n", b"\r\n")
os.remove(box_path)

# A Q-encoded word with a pair that is not hexadecimal.
msg = mixed("placeholder", MIMEText("see the attachment"), attachment(EICAR, "eicar.com"))
msg.replace_header("Subject", "=?iso-8859-1?Q?bad=ZZpair?=")
forms["q-word-non-hex.eml"] = text(msg)

def lead(msg, fields):
    """Puts `fields` (name, value pairs) in front of the message's other fields."""
    fields = list(fields)
    named = {key.lower() for key, _ in fields}
    own = [(key, value) for key, value in msg.items() if key.lower() not in named]
    for key in {key.lower() for key, _ in msg.items()}:
        del msg[key]
    for key, value in fields + own:
        msg[key] = value
    return msg


def eicar_mail(subject):
    return mixed(subject, MIMEText("see the attachment"), attachment(EICAR, "eicar.com"))


# Header blocks whose first field runs past the kernel's 64 KiB detection head: a 100 KB To:
# line, a 70 KB Subject: line, an 87 KB References: field folded as the default policy folds
# it, and 72 KB of a mail service's own X- fields in front of the usual ones.
LONG_SUBJECT = "long-" + "s" * 70000
forms["long-to.eml"] = text(lead(eicar_mail("long to"), [
    ("To", ", ".join("user%05d@example.com" % i for i in range(5000)))]))
forms["long-subject.eml"] = text(lead(eicar_mail(LONG_SUBJECT), [("Subject", LONG_SUBJECT)]))
msg = email.message.EmailMessage(policy=email.policy.default.clone(linesep="\n"))
headed(msg, "folded references")
msg.set_content("see the attachment")
msg.add_attachment(EICAR, maintype="application", subtype="octet-stream", filename="eicar.com")
lead(msg, [("References", " ".join("<%05d.thread@lists.example.com>" % i for i in range(3000)))])
forms["long-references.eml"] = msg.as_string()
assert forms["long-references.eml"].index("\nFrom: ") > 80000
forms["long-x-fields.eml"] = text(lead(eicar_mail("service fields"), [
    ("X-Filter-%04d" % i, "pass; rule=relay-%04d; score=0.0; host=mx%d.example.com" % (i, i % 7))
    for i in range(1100)]))
assert forms["long-x-fields.eml"].index("\nFrom: ") > 72000

# First lines a mail program reads: a folded line before any field (Python passes it over),
# two stray lines among the fields, an mbox whose envelope line is in lower case, a UTF-8
# byte-order mark, a blank before the colon (RFC 822's obsolete syntax) in the message's and
# in a part's fields, and CR-only line ends (old Mac mail).
forms["first-line-folded.eml"] = " folded on from the line before\n" + text(eicar_mail("fold first"))
body = text(lead(eicar_mail("two strays"), [("From", "ann@example.com")]))
head, _, rest = body.partition("\n")
forms["two-stray-lines.eml"] = head + "\nthis line has no colon\nnor does this one\n" + rest
as_read["two-stray-lines.eml"] = body

box_path = os.path.join(out, "mbox-lower-envelope.tmp")
if os.path.exists(box_path):
    os.remove(box_path)
box = mailbox.mbox(box_path)
box.add(eicar_mail("lower-case envelope"))
box.close()
with open(box_path, "rb") as f:
    box_bytes = f.read()
os.remove(box_path)
assert box_bytes.startswith(b"From ")
forms["mbox-lower-envelope.mbx"] = b"from " + box_bytes[5:]
as_read["mbox-lower-envelope.mbx"] = box_bytes

body = text(eicar_mail("byte-order mark"))
forms["byte-order-mark.eml"] = b"\xEF\xBB\xBF" + body.encode("latin-1")
as_read["byte-order-mark.eml"] = body


def blank_before_colon(message_text, names):
    for name in names:
        message_text = message_text.replace("\n%s: " % name, "\n%s : " % name)
    return message_text


body = text(lead(eicar_mail("blank before colon"), [("From", "ann@example.com")]))
forms["blank-before-colon.eml"] = blank_before_colon(body, ["Content-Type", "MIME-Version", "Content-Transfer-Encoding",
                                                            "Content-Disposition"])
assert forms["blank-before-colon.eml"].count(" : ") >= 6
as_read["blank-before-colon.eml"] = body
head, _, parts = text(eicar_mail("blank in part fields")).partition("\n\n")
forms["part-blank-before-colon.eml"] = head + "\n\n" + blank_before_colon(parts, ["Content-Transfer-Encoding"])
as_read["part-blank-before-colon.eml"] = head + "\n\n" + parts
forms["cr-line-ends.eml"] = text(eicar_mail("carriage returns")).replace("\n", "\r")

# A reply that quotes its predecessor's "From:" line after an empty line, in an mbox of
# Python's mailbox module (it escapes only "From " at a line's start).
box_path = os.path.join(out, "mbox-quoted-from.tmp")
if os.path.exists(box_path):
    os.remove(box_path)
box = mailbox.mbox(box_path)
box.add(headed(MIMEText("first message"), "first"))
box.add(mixed("quoted reply", MIMEText("Done, see the attachment.\n\nFrom: Boss <boss@example.com>\n"
                                       "Sent: Monday\n\nPlease send the file.\n"),
              attachment(EICAR, "eicar.com")))
box.close()
with open(box_path, "rb") as f:
    forms["mbox-quoted-from.mbx"] = f.read()
os.remove(box_path)
assert b"\n\nFrom: Boss" in forms["mbox-quoted-from.mbx"]

# Base64 without its final fill: the closing '=' left out, and the last group's three
# characters on a line of their own.
body = text(eicar_mail("no fill"))
encoded = base64.encodebytes(EICAR).decode()
assert encoded.endswith("=\n") and not encoded.endswith("==\n")
forms["base64-no-fill.eml"] = body.replace(encoded, encoded[:-2] + "\n")
assert forms["base64-no-fill.eml"] != body
last = encoded.rstrip("=\n")
forms["base64-last-group-alone.eml"] = text(eicar_mail("last group alone")).replace(
    encoded, last[:-3] + "\n" + last[-3:] + "\n")

# Base64 whose last group holds two characters, both '=' of its fill left out: a forwarded
# message (one byte past its last full group) whose text ends with the test file, so that the
# test file is whole only when that last byte is decoded.
def forwarded(subject):
    return ("From: carl@example.com\nTo: ann@example.com\nSubject: " + subject + "\nDate: " + DATE + "\n\n"
            ).encode() + EICAR


subject = "forwarded"
while len(forwarded(subject)) % 3 != 1:
    subject += "!"
data = forwarded(subject)
encoded = base64.encodebytes(data).decode()
assert encoded.endswith("==\n")
body = text(mixed("two characters left", MIMEText("see the attachment"), attachment(data, "forwarded.eml")))
forms["base64-two-characters-left.eml"] = body.replace(encoded, encoded[:-3] + "\n")
assert forms["base64-two-characters-left.eml"] != body

# A transfer encoding followed by an RFC 2045 comment, in a part and in a message's own fields.
part = attachment(EICAR, "eicar.com")
part.replace_header("Content-Transfer-Encoding", "base64 (sent as it is)")
forms["encoding-comment.eml"] = text(mixed("encoding comment", MIMEText("see the attachment"), part))
single = headed(MIMEApplication(EICAR, Name="eicar.com"), "single part comment")
single.add_header("Content-Disposition", "attachment", filename="eicar.com")
single.replace_header("Content-Transfer-Encoding", "(as it is) base64 (no line breaks)")
forms["encoding-comment-single.eml"] = text(single)

for name, data in forms.items():
    write(name, data)
    check(name, mbox=name.endswith(".mbx"), as_read=as_read.get(name))

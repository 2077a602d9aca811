"""Real-looking mail messages for the mail-base test fixtures (shared by make_tbb.py, make_dbx.py
and make_mbx.py): RFC 822 headers, a text body, now and then a MIME attachment, and the
anti-virus test file (written from its standard string, never kept in the source tree)."""
import base64
import random

EICAR = b"X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*"
NAMES = ["Anna Berg", "Carl Dunn", "Eva Fors", "Gil Hart", "Ines Juhl", "Karl Lund", "Mia Nord", "Ola Pihl"]
WORDS = ("meeting report budget invoice holiday weather project draft review schedule lunch "
         "quarter numbers attached please thanks tomorrow office printer update").split()
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def address(name):
    return "%s <%s@example.org>" % (name, name.lower().replace(" ", "."))


def message(r, number, attachment=None, size=None):
    """One message as bytes; with size, padded or cut in its body to exactly size bytes."""
    sender, to = r.sample(NAMES, 2)
    day, month, hour = r.randint(1, 28), r.randrange(12), r.randrange(24)
    subject = " ".join(r.choice(WORDS) for _ in range(r.randint(2, 6))).capitalize()
    head = ("From: %s\r\nTo: %s\r\nSubject: %s\r\nDate: Mon, %d %s 2003 %02d:%02d:00 +0100\r\n"
            "Message-ID: <%d.%d@mail.example.org>\r\nX-Mailer: Example Mail 2.1\r\nMIME-Version: 1.0\r\n" %
            (address(sender), address(to), subject, day, MONTHS[month], hour, r.randrange(60), number,
             r.randrange(10 ** 6)))
    body = "\r\n".join(" ".join(r.choice(WORDS) for _ in range(r.randint(5, 12))) for _ in range(r.randint(2, 12)))
    if attachment is None:
        text = head + "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body + "\r\n"
    else:
        name, data = attachment
        text = (head + 'Content-Type: multipart/mixed; boundary="part-%d"\r\n\r\n'
                "--part-%d\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n%s\r\n"
                "--part-%d\r\nContent-Type: application/octet-stream; name=\"%s\"\r\n"
                "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"%s\"\r\n\r\n"
                "%s\r\n--part-%d--\r\n" % (number, number, body, number, name, name,
                                           base64.b64encode(data).decode(), number))
    data = text.encode("ascii")
    if size is not None:
        data = (data + b"x" * size)[:size] if size else b""
    return data


def corpus(seed, count):
    """count messages numbered 1..count, an attachment every ninth one."""
    r = random.Random(seed)
    out = []
    for number in range(1, count + 1):
        attachment = ("notes%d.txt" % number, ("note %d\r\n" % number).encode() * 20) if number % 9 == 0 else None
        out.append((number, message(r, number, attachment)))
    return out


def edge_cases(seed):
    """Messages 25 to 28: plain, exactly 1,000 bytes, empty, and one carrying the test file."""
    r = random.Random(seed)
    return [(25, message(r, 25)), (26, message(r, 26, size=1000)), (27, b""),
            (28, message(r, 28, ("eicar.com", EICAR)))]

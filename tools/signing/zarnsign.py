#!/usr/bin/env python3
"""Signs the files the engine's signature check (asc4.dll) accepts: plug-ins, bases, base lists.

Formats: engine/api/signature_trailer.h (binary trailer, or a last ";ZARNSIG1 ..." line for
lists). RSA-2048 / PKCS#1 v1.5 / SHA-256, done by the openssl command line tool.

The private key never lives in the source tree. The build passes ZARNKIT_SIGNING_KEY (a PEM
RSA private key) or, when none is given, makes a development key pair under the build tree
(build/<preset>/signing/zarnkit-dev-key.pem) with `keygen`.

  zarnsign.py keygen        --key KEY.pem               make a 2048-bit key when KEY is missing
  zarnsign.py public-header --key KEY.pem --out X.h     C++ header with the public key for asc4.dll
  zarnsign.py sign          --key KEY.pem FILE...       binary trailer (replaces an old one)
  zarnsign.py sign-list     --key KEY.pem FILE...       list form (replaces an old signature line)
  zarnsign.py verify        --key KEY.pem FILE          exit 0 when FILE verifies with KEY
"""
import argparse
import base64
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile

MAGIC = b"ZARNSIG1"
SIG_SIZE = 256
FOOTER_SIZE = 32
LIST_PREFIX = b";ZARNSIG1 "
REWRITE_PREFIX = b"Base/"
LIST_DOMAIN = b"ZARNSIG1-LIST\n"


def openssl(*args, data=None):
    return subprocess.run(["openssl", *args], input=data, check=True, capture_output=True).stdout


def modulus(key):
    text = openssl("rsa", "-in", key, "-noout", "-modulus").decode().strip()
    hex_modulus = text.split("=", 1)[1]
    return bytes.fromhex(hex_modulus)


def exponent(key):
    text = openssl("rsa", "-in", key, "-noout", "-text").decode()
    match = re.search(r"publicExponent:\s*(\d+)", text)
    return int(match.group(1))


def key_id(key):
    return hashlib.sha256(modulus(key)).digest()[:8]


def rsa_sign(key, message):
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(message)
        name = f.name
    try:
        return openssl("dgst", "-sha256", "-sign", key, name)
    finally:
        os.unlink(name)


def strip_binary_trailer(data):
    if len(data) >= SIG_SIZE + FOOTER_SIZE and data[-FOOTER_SIZE:-FOOTER_SIZE + 8] == MAGIC:
        (payload_size,) = struct.unpack_from("<Q", data, len(data) - FOOTER_SIZE + 8)
        if payload_size == len(data) - SIG_SIZE - FOOTER_SIZE:
            return data[:payload_size]
    return data


def split_lines(data):
    """Lines ended by CR LF, CR or LF; a final line break starts no further line."""
    lines = re.split(rb"\r\n|\r|\n", data)
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def is_signature_line(line):
    if line.startswith(REWRITE_PREFIX):
        line = line[len(REWRITE_PREFIX):]
    return line.startswith(LIST_PREFIX)


def sign_binary(key, path):
    with open(path, "rb") as f:
        payload = strip_binary_trailer(f.read())
    footer = MAGIC + struct.pack("<QHHHH", len(payload), 1, 1, SIG_SIZE, 0) + key_id(key)
    assert len(footer) == FOOTER_SIZE
    signature = rsa_sign(key, payload + footer)
    assert len(signature) == SIG_SIZE
    write_atomically(path, payload + signature + footer)


def sign_list(key, path):
    with open(path, "rb") as f:
        data = f.read()
    lines = [l for l in split_lines(data) if not is_signature_line(l)]
    canonical = b"".join(
        (l[len(REWRITE_PREFIX):] if l.startswith(REWRITE_PREFIX) else l) + b"\n" for l in lines)
    canonical = b"".join(l + b"\n" for l in canonical.split(b"\n") if l)
    signature = rsa_sign(key, canonical + LIST_DOMAIN)
    line = LIST_PREFIX + key_id(key).hex().upper().encode() + b" " + base64.b64encode(signature)
    write_atomically(path, b"".join(l + b"\r\n" for l in lines) + line + b"\r\n")


def write_atomically(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    with tempfile.NamedTemporaryFile(dir=folder, delete=False) as f:
        f.write(data)
        name = f.name
    os.chmod(name, os.stat(path).st_mode & 0o777)
    os.replace(name, path)


def verify(key, path):
    with open(path, "rb") as f:
        data = f.read()
    stripped = strip_binary_trailer(data)
    if stripped is not data:
        footer = data[-FOOTER_SIZE:]
        message = stripped + footer
        signature = data[len(stripped):len(stripped) + SIG_SIZE]
    else:
        lines = split_lines(data)
        if not lines or not is_signature_line(lines[-1]):
            return False
        sig_line = lines[-1][len(REWRITE_PREFIX):] if lines[-1].startswith(REWRITE_PREFIX) else lines[-1]
        signature = base64.b64decode(sig_line[len(LIST_PREFIX) + 17:])
        body = [l[len(REWRITE_PREFIX):] if l.startswith(REWRITE_PREFIX) else l for l in lines[:-1]]
        message = b"".join(l + b"\n" for l in body if l) + LIST_DOMAIN
    pub = openssl("rsa", "-in", key, "-pubout")
    with tempfile.TemporaryDirectory() as d:
        for name, content in (("m", message), ("s", signature), ("p", pub)):
            with open(os.path.join(d, name), "wb") as f:
                f.write(content)
        result = subprocess.run(["openssl", "dgst", "-sha256", "-verify", os.path.join(d, "p"),
                                 "-signature", os.path.join(d, "s"), os.path.join(d, "m")],
                                capture_output=True)
    return result.returncode == 0


def public_header(key, out):
    n = modulus(key)
    if len(n) != SIG_SIZE:
        sys.exit(f"zarnsign: {key} is not an RSA-2048 key")
    def array(data):
        return ",".join(f"0x{b:02X}" for b in data)
    text = (
        "// Generated by tools/signing/zarnsign.py from the build's signing key: do not edit.\n"
        "#pragma once\n#include <cstdint>\n"
        "namespace zarnkit::signing::builtin {\n"
        f"constexpr std::uint32_t kPublicExponent = {exponent(key)};\n"
        f"// Modulus, big-endian.\nconstexpr std::uint8_t kModulus[{len(n)}] = {{{array(n)}}};\n"
        f"constexpr std::uint8_t kKeyId[8] = {{{array(key_id(key))}}};\n"
        "}  // namespace zarnkit::signing::builtin\n")
    old = open(out).read() if os.path.exists(out) else None
    if old != text:
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        with open(out, "w") as f:
            f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["keygen", "public-header", "sign", "sign-list", "verify"])
    parser.add_argument("--key", required=True)
    parser.add_argument("--out")
    parser.add_argument("files", nargs="*")
    args = parser.parse_intermixed_args()
    if args.command == "keygen":
        if not os.path.exists(args.key):
            os.makedirs(os.path.dirname(os.path.abspath(args.key)), exist_ok=True)
            openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", args.key)
            os.chmod(args.key, 0o600)
    elif args.command == "public-header":
        public_header(args.key, args.out)
    elif args.command == "sign":
        for path in args.files:
            sign_binary(args.key, path)
    elif args.command == "sign-list":
        for path in args.files:
            sign_list(args.key, path)
    elif args.command == "verify":
        sys.exit(0 if all(verify(args.key, p) for p in args.files) else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the sample files the default signature base is built from into a folder:
the standard anti-virus test file (a harmless 68-byte DOS program that every
scanner reports) and a harmless batch file carrying the engine's own test pattern.
The test file's text is kept in two halves so that this script itself is not it."""
import os
import sys

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
halves = ("X5O!P%@AP[4\\PZX54(P^)7CC)7}$", "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*")
with open(os.path.join(folder, "eicar.com"), "wb") as f:
    f.write("".join(halves).encode("ascii"))
with open(os.path.join(folder, "zarn-test.bat"), "wb") as f:
    f.write(b"@echo off\r\nrem ZARN-TEST-PATTERN: a harmless file that the Zarn engine reports as a test detection.\r\n")

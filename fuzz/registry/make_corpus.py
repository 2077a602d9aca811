#!/usr/bin/env python3
"""Writes the seed corpus of registry_checks_fuzz (run from this folder).

A seed is the cancel byte, then records (registry_checks_fuzz.cpp): a value is
kind 0, area, key name, suffix, value name, type, data; a file kind 1 and its path;
a folder kind 2; an indexed name kind 3. Texts are a length byte and Latin-1 bytes.
"""

AREAS = ["app paths", "shared dlls", "applications", "classes root", "machine classes", "fonts",
         "fonts nt", "sounds", "help", "html help", "clsid", "machine clsid", "interface", "typelib",
         "machine run", "user run", "uninstall", "arp cache", "installer folders", "appid"]
SUFFIXES = ["", "InprocServer32", "LocalServer32", "TypeLib", "shell open", "shell edit", "DefaultIcon",
            "CLSID", ".Current", ".Default", "ProxyStubClsid", "ProxyStubClsid32", "1.0 HELPDIR", "1.0"]
SZ, EXPAND_SZ, DWORD, BINARY = 0, 1, 2, 3


def text(s):
    b = s.encode("latin-1")
    return bytes([len(b)]) + b


def value(area, key, suffix, name, kind, data, access=0):
    data = data.encode("latin-1") if isinstance(data, str) else data
    return (bytes([access, AREAS.index(area)]) + text(key) + bytes([SUFFIXES.index(suffix)]) + text(name) +
            bytes([kind]) + bytes([len(data)]) + data)


def file(path):
    return b"\x01" + text(path)


def folder(path):
    return b"\x02" + text(path)


def indexed(name):
    return b"\x03" + text(name)


seeds = {
    "software_locations": value("app paths", "gone.exe", "", "", SZ, "C:\\Old\\gone.exe") +
        value("app paths", "moved.exe", "", "", SZ, "\"C:\\Old\\moved.exe\" /x") + indexed("moved.exe") +
        value("app paths", "here.exe", "", "", SZ, "C:\\Tools\\here.exe") + file("C:\\Tools\\here.exe"),
    "shared_and_fonts": value("shared dlls", "", "", "C:\\Lib\\gone.dll", DWORD, "\x02\0\0\0") +
        value("fonts", "", "", "Gone (TrueType)", SZ, "gone.ttf") +
        value("fonts nt", "", "", "Full", SZ, "D:\\Fonts\\x.ttf") +
        value("help", "", "", "gone.hlp", SZ, "C:\\Help") + folder("C:\\Help"),
    "classes": value("clsid", "{11111111-1111-1111-1111-111111111111}", "InprocServer32", "", SZ,
                     "C:\\Com\\gone.dll") +
        value("clsid", "{22222222-2222-2222-2222-222222222222}", "", "AppId", SZ, "{33333333}") +
        value("clsid", "{44444444-4444-4444-4444-444444444444}", "LocalServer32", "", EXPAND_SZ,
              "%SystemRoot%\\gone.exe -Embedding") +
        value("classes root", ".txt", "", "", SZ, "txtfile") +
        value("classes root", "txtfile", "shell open", "", SZ, "C:\\Edit\\EDIT.EXE %1") +
        value("classes root", "oldtype", "CLSID", "", SZ, "{55555555}"),
    "interfaces": value("interface", "{66666666}", "TypeLib", "", SZ, "{77777777}") +
        value("interface", "{88888888}", "ProxyStubClsid32", "", SZ, "{99999999}") +
        value("typelib", "{AAAAAAAA}", "1.0 HELPDIR", "", SZ, "") +
        value("typelib", "{BBBBBBBB}", "1.0", "", SZ, "x"),
    "startup_and_uninstall": value("machine run", "", "", "Gone", SZ, "\"C:\\Startup\\gone.exe\" /tray") +
        value("user run", "", "", "Rundll", SZ, "rundll32.exe x.dll,Entry") +
        value("user run", "", "", "Empty", SZ, "") +
        value("uninstall", "Orphan", "", "DisplayName", SZ, "Orphan") +
        value("arp cache", "Cached", "", "SlowInfoCache", BINARY, b"\x10\0\0\0C:\\Gone\\setup.exe\0") +
        value("installer folders", "", "", "C:\\Gone\\", SZ, ""),
    "sounds_read_only": value("sounds", "Beep", ".Current", "", SZ, "C:\\Media\\gone.wav") +
        value("sounds", "Beep", ".Default", "", SZ, "C:\\Media\\beep.wav") + file("C:\\Media\\beep.wav") +
        value("applications", "tool.exe", "shell open", "", SZ, "C:\\T\\tool.exe", access=4),
    "cancelled_early": b"\x05" + value("clsid", "{1}", "InprocServer32", "", SZ, "C:\\g.dll") +
        value("interface", "{2}", "TypeLib", "", SZ, "{3}"),
}
for name, data in seeds.items():
    data = data if name == "cancelled_early" else b"\x00" + data
    open(f"corpus/registry_checks/{name}", "wb").write(data)

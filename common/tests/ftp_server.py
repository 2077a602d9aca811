"""A real FTP server on 127.0.0.1 for the update tests (pyftpdlib), with the
file trees the tests expect, made at start:
    ftp_server.py start STATE_DIR [BYTES_PER_SECOND]
                                    builds STATE_DIR/roots, serves them on a free
                                    port in the background, writes STATE_DIR/port;
                                    with a rate, every transfer is sent that slowly
                                    (for the picture of a download)
    ftp_server.py stop STATE_DIR    stops the server started there
Each login name picks a tree and a behaviour (every password is empty; any
other name is refused with 530):
    update@plain.test    the manifest, bases, a library, texts and a base list
    update@cut.test      a file whose transfer the server cuts short (426)
    update@cancel.test   a large file between two small ones, for cancelling
    update@foreign.test  data connections come from 127.0.0.2, not the control peer
    update@big.test      SIZE announces 10 bytes less than the file has
    update@empty.test    no manifest at all
    update@blank.test    a manifest without a line
    update@nolist.test   a manifest with one text and no base list
    update@signed.test   empty at start: the round-trip test puts signed libraries there
    update@slow.test     one large base (for the picture of a download)
    update@Mixed.test    a login with upper-case letters: one text
    update@pause.test    a base whose transfer stops halfway: the server writes
                         STATE_DIR/pause.waiting and sends the rest only once the test
                         has made STATE_DIR/pause.release (or after 20 seconds)
    update@hostile.test  what a hostile server sends: an unsigned base list, a junk base
                         under the name of the installed one, and a base whose SIZE
                         announces 2^62 bytes (its RETR is written to retr.log)
With TUVORA_SIGNING_KEY naming the build's signing key (tools/signing), the bases
and base lists of the trees that a real server would sign are signed with it,
keeping the sizes listed here; without it they stay unsigned.
"""
import os
import signal
import subprocess
import sys
import time


def pattern(size, seed):
    return bytes((i * 7 + seed) & 0xFF for i in range(size))


def manifest(entries):
    return "".join("%s,%s\r\n" % entry for entry in entries).encode("ascii")


def signing_tool():
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "..", "tools", "signing"))
    import zarnsign
    return zarnsign


def signed(data, key, list_form=False):
    """The data signed with the key (the binary form's trailer takes the last
    bytes of the same size, so a base keeps its listed size); unchanged without a key."""
    if not key:
        return data
    import tempfile
    tool = signing_tool()
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(data if list_form else data[:len(data) - tool.SIG_SIZE - tool.FOOTER_SIZE])
        name = f.name
    try:
        (tool.sign_list if list_form else tool.sign_binary)(key, name)
        with open(name, "rb") as f:
            return f.read()
    finally:
        os.remove(name)


def build_roots(roots, key=None):
    base_list = signed(b"; the server's base list\r\nmain.AVB\r\n\r\nextra.AVB\r\n", key, list_form=True)
    plain = {
        "main.AVB": signed(pattern(3000, 1), key),
        "present.AVB": signed(pattern(500, 2), key),
        "kernel.dll": pattern(1500, 3),
        "readme.txt": pattern(40, 4),
        "other.exe": pattern(10, 5),
        "..\\evil.txt": pattern(5, 6),
        "CON.txt": pattern(5, 7),
        "trail.txt.": pattern(5, 8),
        "zarn.set": base_list,
        "big.bin": pattern(200000, 9),
    }
    plain["updates.set"] = manifest([
        ("main.AVB", 3000), ("present.AVB", 500), ("kernel.dll", 1500), ("readme.txt", 40),
        ("other.exe", 10), ("..\\evil.txt", 5), ("CON.txt", 5), ("trail.txt.", 5),
        ("missing.AVB", 100), ("zero.AVB", 0), ("nosize.AVB", "abc"), ("no comma line", ""),
    ]).replace(b"no comma line,\r\n", b"no comma line\r\n")
    cut = {"first.AVB": signed(pattern(2000, 10), key), "cut.AVB": pattern(300000, 11), "zarn.set": base_list}
    cut["updates.set"] = manifest([("first.AVB", 2000), ("cut.AVB", 300000)])
    cancel = {"first.AVB": signed(pattern(2000, 12), key), "huge.AVB": pattern(4000000, 13),
              "after.AVB": pattern(100, 14), "zarn.set": base_list}
    cancel["updates.set"] = manifest([("first.AVB", 2000), ("huge.AVB", 4000000), ("after.AVB", 100)])
    foreign = {"main.AVB": pattern(3000, 1)}
    foreign["updates.set"] = manifest([("main.AVB", 3000)])
    big = {"main.AVB": pattern(3000, 1)}
    big["updates.set"] = manifest([("main.AVB", 2990)])
    nolist = {"readme.txt": pattern(40, 4)}
    nolist["updates.set"] = manifest([("readme.txt", 40)])
    hostile = {"zarn-default.AVB": pattern(700, 16), "endless.AVB": pattern(10000, 17), "readme.txt": pattern(40, 4),
               "zarn.set": b"; no signature\r\nevil.AVB\r\n"}
    hostile["updates.set"] = manifest([("zarn-default.AVB", 700), ("endless.AVB", 10000), ("readme.txt", 40)])
    pause = {"pause.AVB": pattern(3000, 18)}
    pause["updates.set"] = manifest([("pause.AVB", 3000)])
    trees = {"pause": pause, "plain": plain, "nolist": nolist, "cut": cut, "cancel": cancel, "foreign": foreign, "big": big, "empty": {},
             "hostile": hostile, "Mixed": dict(nolist),
             "blank": {"updates.set": b""}, "signed": {},
             "slow": {"updates.set": manifest([("daily.AVB", 3000000)]), "daily.AVB": pattern(3000000, 15)}}
    for name, files in trees.items():
        folder = os.path.join(roots, name)
        os.makedirs(folder, exist_ok=True)
        if os.path.exists(os.path.join(folder, "retr.log")):
            os.remove(os.path.join(folder, "retr.log"))
        for file_name, data in files.items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)


def serve(state, rate=0):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import ActiveDTP, FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer

    roots = os.path.join(state, "roots")
    authorizer = DummyAuthorizer()
    for name in os.listdir(roots):
        authorizer.add_user("update@%s.test" % name, "", os.path.join(roots, name), perm="elr")

    class ForeignSourceDTP(ActiveDTP):
        def connect_af_unspecified(self, addr, source_address=None):
            if self.cmd_channel.username == "update@foreign.test":
                source_address = ("127.0.0.2", 0)
            return super().connect_af_unspecified(addr, source_address)

    class CutShortFile:
        """Serves the first third of the file, then fails as a broken disk would."""

        def __init__(self, f):
            self.f, self.left = f, os.fstat(f.fileno()).st_size // 3
            self.name, self.closed = f.name, False

        def read(self, n):
            if self.left <= 0:
                raise OSError("cut short by the test server")
            data = self.f.read(min(n, self.left))
            self.left -= len(data)
            return data

        def seek(self, *args):
            return self.f.seek(*args)

        def close(self):
            self.closed = True
            self.f.close()

    class PausingFile(CutShortFile):
        """Serves the first half of the file, then waits for the test before the rest."""

        def __init__(self, f):
            super().__init__(f)
            self.left = os.fstat(f.fileno()).st_size // 2
            self.paused = False

        def read(self, n):
            if self.left > 0:
                data = self.f.read(min(n, self.left))
                self.left -= len(data)
                return data
            if not self.paused:
                self.paused = True
                waiting, release = os.path.join(state, "pause.waiting"), os.path.join(state, "pause.release")
                open(waiting, "w").close()
                for _ in range(2000):
                    if os.path.exists(release):
                        break
                    time.sleep(0.01)
                for name in (waiting, release):
                    if os.path.exists(name):
                        os.remove(name)
            return self.f.read(n)

    def wrapped_retr(handler, file, wrapper):
        """RETR with the opened file served through wrapper."""
        original = handler.run_as_current_user
        def opened(function, *args, **kwargs):
            result = original(function, *args, **kwargs)
            return wrapper(result) if function == handler.fs.open else result
        handler.run_as_current_user = opened
        try:
            return FTPHandler.ftp_RETR(handler, file)
        finally:
            handler.run_as_current_user = original

    class Handler(FTPHandler):
        active_dtp = ForeignSourceDTP

        def ftp_SIZE(self, path):
            if self.username == "update@hostile.test" and os.path.basename(path) == "endless.AVB":
                self.respond("213 %d" % (1 << 62))
                return None
            if self.username == "update@big.test":
                try:
                    size = os.path.getsize(path)
                except OSError:
                    return FTPHandler.ftp_SIZE(self, path)
                self.respond("213 %d" % (size - 10))
                return None
            return FTPHandler.ftp_SIZE(self, path)

        def ftp_RETR(self, file):
            if self.username == "update@hostile.test":
                with open(os.path.join(roots, "hostile", "retr.log"), "a") as log:
                    log.write(os.path.basename(file) + "\n")
            if self.username == "update@cut.test" and os.path.basename(file).startswith("cut"):
                return wrapped_retr(self, file, CutShortFile)
            if self.username == "update@pause.test" and os.path.basename(file) == "pause.AVB":
                return wrapped_retr(self, file, PausingFile)
            return FTPHandler.ftp_RETR(self, file)

    if rate:
        class SlowDTP(ThrottledDTPHandler):
            write_limit = rate
        Handler.dtp_handler = SlowDTP
    Handler.authorizer = authorizer
    Handler.timeout = 60
    server = FTPServer(("127.0.0.1", 0), Handler)
    with open(os.path.join(state, "port.tmp"), "w") as f:
        f.write(str(server.socket.getsockname()[1]))
    os.replace(os.path.join(state, "port.tmp"), os.path.join(state, "port"))
    # TUVORA_FTP_DEBUG=1 logs every command and reply, for a test that fails.
    import logging
    logging.basicConfig(level=logging.DEBUG if os.environ.get("TUVORA_FTP_DEBUG") else logging.INFO,
                        format="[%(asctime)s.%(msecs)03d] %(message)s", datefmt="%H:%M:%S")
    server.serve_forever()


def stop(state):
    try:
        with open(os.path.join(state, "pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    for name in ("pid", "port"):
        try:
            os.remove(os.path.join(state, name))
        except OSError:
            pass


def start(state, rate=0):
    stop(state)
    os.makedirs(state, exist_ok=True)
    key = os.environ.get("TUVORA_SIGNING_KEY")
    build_roots(os.path.join(state, "roots"), key if key and os.path.exists(key) else None)
    log = open(os.path.join(state, "server.log"), "w")
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    child = subprocess.Popen([python, os.path.abspath(__file__), "serve", state, str(rate)], stdout=log,
                             stderr=subprocess.STDOUT, start_new_session=True)
    with open(os.path.join(state, "pid"), "w") as f:
        f.write(str(child.pid))
    for _ in range(200):
        if os.path.exists(os.path.join(state, "port")):
            return
        if child.poll() is not None:
            break
        time.sleep(0.05)
    raise SystemExit("the FTP test server did not start: see " + os.path.join(state, "server.log"))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("start", "stop", "serve"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "stop":
        stop(sys.argv[2])
    else:
        {"start": start, "serve": serve}[sys.argv[1]](sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 0)

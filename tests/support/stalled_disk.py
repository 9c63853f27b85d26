#!/usr/bin/python3
"""A disk that stalls: serves one file, read only, whose reads past its first bytes wait until the test
lets them go, as reads from a network disk that stopped answering do.

Usage: stalled_disk.py SOURCE MOUNTPOINT NAME

Serves the bytes of SOURCE as MOUNTPOINT/NAME. A read that needs more than the first HEADER bytes (what
tells a listing's kind) waits until the line "release" arrives on standard input. Says on standard output,
a line each: "mounted"; "stalled PID" when a read starts waiting, with the process (or thread) reading;
"open N" whenever a descriptor of the file is opened or its last copy closed, with how many are open.
Runs until it is unmounted; dies with the process that started it.
"""

import ctypes
import errno
import stat
import sys
import threading

import fusepy

HEADER = 152
PR_SET_PDEATHSIG = 1
SIGKILL = 9


class StalledDisk(fusepy.Operations):
    def __init__(self, contents, name):
        self.contents = contents
        self.name = "/" + name
        self.released = threading.Event()
        self.guard = threading.Lock()
        self.opened = 0

    def say(self, line):
        with self.guard:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    def init(self, path):
        self.say("mounted")

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path == self.name:
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": len(self.contents)}
        raise fusepy.FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", self.name[1:]]

    def open(self, path, flags):
        if path != self.name:
            raise fusepy.FuseOSError(errno.ENOENT)
        with self.guard:
            self.opened += 1
            count = self.opened
        self.say("open %d" % count)
        return 0

    def read(self, path, size, offset, fh):
        if min(offset + size, len(self.contents)) > HEADER and not self.released.is_set():
            self.say("stalled %d" % fusepy.fuse_get_context()[2])
            self.released.wait()
        return self.contents[offset:offset + size]

    def release(self, path, fh):
        with self.guard:
            self.opened -= 1
            count = self.opened
        self.say("open %d" % count)
        return 0


def follow_orders(disk):
    for line in sys.stdin:
        if line.strip() == "release":
            disk.released.set()


def main():
    source, mountpoint, name = sys.argv[1:4]
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, SIGKILL)
    with open(source, "rb") as listing:
        disk = StalledDisk(listing.read(), name)
    threading.Thread(target=follow_orders, args=(disk,), daemon=True).start()
    # Every read goes to the disk, none is answered from the kernel's cache.
    fusepy.FUSE(disk, mountpoint, foreground=True, ro=True, direct_io=True)


if __name__ == "__main__":
    main()

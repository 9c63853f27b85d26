#!/usr/bin/python3
"""A disk that stalls: serves one file, read only, whose reads past its first bytes wait until the test
lets them go, as reads from a network disk that stopped answering do.

Usage: stalled_disk.py SOURCE MOUNTPOINT NAME [writable]

Serves the bytes of SOURCE as MOUNTPOINT/NAME. A read that needs more than the first HEADER bytes (what
tells a listing's kind) waits until the line "release" arrives on standard input. Says on standard output,
a line each: "mounted"; "stalled PID" when a read starts waiting, with the process (or thread) reading;
"open N" whenever a descriptor of the file is opened or its last copy closed, with how many are open.
Runs until it is unmounted; dies with the process that started it.

With "writable" the disk is a folder that holds NAME and takes new files, renames, removals and syncs, all
answered at once until the line "stall" arrives: from then on every call but a look at the folder itself
waits (saying "stalled PID" once) until "release", as a network share that stopped answering does; it says
"stalling" once it does so.
"""

import ctypes
import errno
import os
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


class StallingFolder(fusepy.Operations):
    def __init__(self, contents, name):
        self.files = {"/" + name: bytearray(contents)}
        self.modes = {"/" + name: 0o644}
        self.released = threading.Event()
        self.released.set()
        self.guard = threading.Lock()
        self.said = False
        self.opened = 0

    def say(self, line):
        with self.guard:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    def wait(self):
        if self.released.is_set():
            return
        with self.guard:
            first = not self.said
            self.said = True
        if first:
            self.say("stalled %d" % fusepy.fuse_get_context()[2])
        self.released.wait()

    def init(self, path):
        self.say("mounted")

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        self.wait()
        if path not in self.files:
            raise fusepy.FuseOSError(errno.ENOENT)
        return {"st_mode": stat.S_IFREG | self.modes[path], "st_nlink": 1, "st_size": len(self.files[path])}

    def readdir(self, path, fh):
        self.wait()
        return [".", ".."] + [name[1:] for name in self.files]

    def open(self, path, flags):
        self.wait()
        if path not in self.files:
            raise fusepy.FuseOSError(errno.ENOENT)
        if flags & os.O_TRUNC:
            self.files[path] = bytearray()
        return 0

    def create(self, path, mode, fi=None):
        self.wait()
        self.files[path] = bytearray()
        self.modes[path] = mode & 0o777
        return 0

    def read(self, path, size, offset, fh):
        self.wait()
        return bytes(self.files[path][offset:offset + size])

    def write(self, path, data, offset, fh):
        self.wait()
        contents = self.files[path]
        if len(contents) < offset:
            contents.extend(bytes(offset - len(contents)))
        contents[offset:offset + len(data)] = data
        return len(data)

    def truncate(self, path, length, fh=None):
        self.wait()
        del self.files[path][length:]
        self.files[path].extend(bytes(length - len(self.files[path])))

    def chmod(self, path, mode):
        self.wait()
        self.modes[path] = mode & 0o777

    def utimens(self, path, times=None):
        self.wait()

    def rename(self, old, new):
        self.wait()
        if old not in self.files:
            raise fusepy.FuseOSError(errno.ENOENT)
        self.files[new] = self.files.pop(old)
        self.modes[new] = self.modes.pop(old)

    def unlink(self, path):
        self.wait()
        if path not in self.files:
            raise fusepy.FuseOSError(errno.ENOENT)
        del self.files[path]
        del self.modes[path]

    def fsync(self, path, datasync, fh):
        self.wait()

    def fsyncdir(self, path, datasync, fh):
        self.wait()

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        return 0


def follow_orders(disk):
    for line in sys.stdin:
        if line.strip() == "release":
            disk.released.set()
        elif line.strip() == "stall":
            disk.released.clear()
            disk.say("stalling")


def main():
    source, mountpoint, name = sys.argv[1:4]
    writable = sys.argv[4:5] == ["writable"]
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, SIGKILL)
    with open(source, "rb") as listing:
        disk = (StallingFolder if writable else StalledDisk)(listing.read(), name)
    threading.Thread(target=follow_orders, args=(disk,), daemon=True).start()
    # Every read goes to the disk, none is answered from the kernel's cache.
    if writable:
        fusepy.FUSE(disk, mountpoint, foreground=True, direct_io=True, attr_timeout=0, entry_timeout=0,
                    negative_timeout=0)
    else:
        fusepy.FUSE(disk, mountpoint, foreground=True, ro=True, direct_io=True)


if __name__ == "__main__":
    main()

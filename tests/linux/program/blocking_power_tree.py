# SPDX-License-Identifier: MIT
"""A power_supply tree served by FUSE whose reads can be made to block, as the reads of
some embedded controllers do.

    blocking_power_tree.py MOUNTPOINT TREE_JSON HOLD_FILE

TREE_JSON maps each supply's name to its attributes ({"BAT0": {"type": "Battery", ...}}).
While HOLD_FILE exists, listing the tree and reading any attribute wait until it is
removed; a waiting read whose caller is killed (the kernel then interrupts the request)
fails with EINTR, so a process killed in such a read can end, as a process killed in a
slow firmware read does. Every file read goes to this process (direct I/O): the kernel
keeps no copy of an attribute's text. Each read and listing is logged on stdout as
"read PATH", and "held PATH" when it starts to wait. SIGTERM unmounts and ends it.
"""

import ctypes
import errno
import json
import os
import stat
import sys
import time

import fusepy

POLL_SECONDS = 0.01


class BlockingPowerTree(fusepy.Operations):
    use_ns = True

    def __init__(self, supplies, hold_file):
        self.supplies = supplies
        self.hold_file = hold_file

    def _wait_while_held(self, path):
        print("read", path, flush=True)
        if os.path.exists(self.hold_file):
            print("held", path, flush=True)
        while os.path.exists(self.hold_file):
            if fusepy._libfuse.fuse_interrupted():
                raise fusepy.FuseOSError(errno.EINTR)
            time.sleep(POLL_SECONDS)

    def _split(self, path):
        parts = [part for part in path.split("/") if part]
        if len(parts) > 2 or (parts and parts[0] not in self.supplies) or \
                (len(parts) == 2 and parts[1] not in self.supplies[parts[0]]):
            raise fusepy.FuseOSError(errno.ENOENT)
        return parts

    def getattr(self, path, fh=None):
        parts = self._split(path)
        now = int(time.time() * 1e9)
        if len(parts) < 2:
            mode = stat.S_IFDIR | 0o755
        else:
            mode = stat.S_IFREG | 0o444
        return {"st_mode": mode, "st_nlink": 1, "st_size": 4096,
                "st_atime": now, "st_mtime": now, "st_ctime": now}

    def readdir(self, path, fh):
        parts = self._split(path)
        self._wait_while_held(path)
        names = self.supplies if not parts else self.supplies[parts[0]]
        return [".", "..", *names]

    def open(self, path, flags):
        if len(self._split(path)) != 2:
            raise fusepy.FuseOSError(errno.EISDIR)
        return 0

    def read(self, path, size, offset, fh):
        supply, attribute = self._split(path)
        self._wait_while_held(path)
        text = (str(self.supplies[supply][attribute]) + "\n").encode()
        return text[offset:offset + size]


def main():
    mountpoint, tree_json, hold_file = sys.argv[1:4]
    with open(tree_json) as f:
        supplies = json.load(f)
    fusepy._libfuse.fuse_interrupted.restype = ctypes.c_int
    fusepy.FUSE(BlockingPowerTree(supplies, hold_file), mountpoint, foreground=True,
                direct_io=True, fsname="blocking-power-tree")


if __name__ == "__main__":
    main()

# SPDX-License-Identifier: MIT
"""Real unprivileged users for tests that need a second user on the machine: one made
with useradd under a name unique to the test run, with a home of its own under /tmp,
and removed again with everything it left (its processes, ended by their ids, its home
and its entries in /tmp)."""

import os
import pwd
import shutil
import signal
import subprocess
import time


def can_make_users():
    """Whether this process may add users (root, with useradd and setpriv at hand)."""
    return os.geteuid() == 0 and all(shutil.which(tool) for tool in ("useradd", "userdel", "setpriv"))


class TemporaryUser:
    """A user of its own for one test. As a context manager it is made on entry and
    removed on exit; wrapper() is a command that execs a program as that user with the
    process id kept."""

    _count = 0

    def __init__(self, role):
        TemporaryUser._count += 1
        # useradd takes at most 32 characters.
        self.name = ("vt%s%d_%d" % (role, os.getpid(), TemporaryUser._count))[:32]
        self.home = os.path.join("/tmp", self.name + "-home")
        self.uid = None
        self.gid = None

    def __enter__(self):
        subprocess.run(["useradd", "--create-home", "--home-dir", self.home, "--shell", "/usr/sbin/nologin",
                        "--user-group", self.name],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        try:
            entry = pwd.getpwnam(self.name)
            self.uid, self.gid = entry.pw_uid, entry.pw_gid
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def wrapper(self):
        return ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--clear-groups"]

    def run(self, args, **kwargs):
        """Runs a command as the user, to its end."""
        return subprocess.run([*self.wrapper(), *args], check=True, timeout=30, **kwargs)

    def _processes(self):
        result = subprocess.run(["pgrep", "-u", str(self.uid)], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=30)
        return [int(pid) for pid in result.stdout.split()]

    def close(self):
        if self.uid is not None:
            # Whatever the user still runs is ended by its own id before the user goes.
            deadline = time.monotonic() + 10
            while (pids := self._processes()) and time.monotonic() < deadline:
                for pid in pids:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                time.sleep(0.05)
            for entry in os.scandir("/tmp"):
                try:
                    if entry.stat(follow_symlinks=False).st_uid != self.uid:
                        continue
                    if entry.is_dir(follow_symlinks=False):
                        shutil.rmtree(entry.path, ignore_errors=True)
                    else:
                        os.unlink(entry.path)
                except FileNotFoundError:
                    pass
        subprocess.run(["userdel", "--remove", self.name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                        timeout=60)
        shutil.rmtree(self.home, ignore_errors=True)
        self.uid = None

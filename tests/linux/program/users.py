# SPDX-License-Identifier: MIT
"""Real unprivileged users for whole-program tests: made with useradd under a name that
belongs to one test run, and removed after, once every process of theirs has ended (each
by its own id) and what they left at the top of /tmp is gone.

    require_users(self)
    with UnprivilegedUser("victim") as victim:
        victim.run("touch", path)
        session.spawn(wrapper=victim.wrapper())

A test that needs users calls require_users(test) first: it is skipped where users
cannot be made (not root, no useradd), and fails there under CI=true."""

import os
import pwd
import shutil
import signal
import subprocess
import time
import uuid

from harness import Started, unavailable

TOOLS = ("useradd", "userdel", "setpriv")


def require_users(test):
    """Skips (or, under CI, fails) the test where no user can be made here."""
    if os.geteuid() != 0:
        unavailable(test, "making users needs root")
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        unavailable(test, "not installed: " + ", ".join(missing))


class UnprivilegedUser(Started):
    """A user of its own for one test, made by start (on entry) and removed by close (on
    exit). With home=True it has a home directory of its own (0700) under /tmp, removed
    with it; otherwise its home is /nonexistent."""

    def __init__(self, role, home=False):
        # Short enough for useradd's 32 characters, unique to this process and call.
        self.name = "vt-%s-%d-%s" % (role[:8], os.getpid(), uuid.uuid4().hex[:6])
        self.home = "/tmp/%s-home" % self.name if home else None
        self.uid = None
        self.gid = None
        self._added = False

    def start(self):
        subprocess.run(["useradd", "--no-create-home", "--user-group",
                        "--home-dir", self.home or "/nonexistent", "--shell", "/usr/sbin/nologin",
                        self.name], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        self._added = True
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        if self.home is not None:
            os.mkdir(self.home, 0o700)
            self.chown(self.home)

    def wrapper(self):
        """A command that execs the program after it as this user, with no other groups
        (the process id stays)."""
        return ["setpriv", "--reuid", str(self.uid), "--regid", str(self.gid), "--clear-groups", "--"]

    def command(self, *args):
        """The command line that runs args as this user."""
        return [*self.wrapper(), *map(str, args)]

    def run(self, *args, **kwargs):
        """Runs args as this user to their end; fails where they fail."""
        return subprocess.run(self.command(*args), check=True, timeout=30, **kwargs)

    def popen_options(self):
        """subprocess arguments that start a process as this user, with no other groups."""
        return {"user": self.uid, "group": self.gid, "extra_groups": []}

    def chown(self, *paths):
        for path in paths:
            os.chown(path, self.uid, self.gid, follow_symlinks=False)

    def processes(self):
        """The ids of the processes that run as this user (by real or effective id); one
        that has ended and waits for its parent to collect it runs no more."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/status" % entry) as f:
                    status = dict(line.split(":", 1) for line in f if ":" in line)
                real, effective = (int(field) for field in status["Uid"].split()[:2])
                if self.uid in (real, effective) and not status["State"].strip().startswith(("Z", "X")):
                    found.append(int(entry))
            except (OSError, ValueError, KeyError):
                pass
        return found

    def close(self):
        """Ends what the user still runs, each process by its id, removes what it left at
        the top of /tmp and its home, then the user."""
        left = []
        try:
            if self.uid is not None:
                left = self._end_processes()
                self._remove_files()
        finally:
            if self._added:
                subprocess.run(["userdel", self.name], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=60)
                self._added = False
            self.uid = None
        if left:
            raise RuntimeError("processes of %s did not end: %s" % (self.name, left))

    def _end_processes(self):
        deadline = time.monotonic() + 10
        while (pids := self.processes()) and time.monotonic() < deadline:
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)
        return self.processes()

    def _remove_files(self):
        # Such as the runtime directory Qt makes in /tmp for a user without one.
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
        if self.home is not None:
            shutil.rmtree(self.home, ignore_errors=True)

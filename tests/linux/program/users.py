# SPDX-License-Identifier: MIT
"""Real unprivileged users for whole-program tests: made with useradd under a name that
belongs to one test run, and removed after, once every process of theirs that the test
started has ended.

    with UnprivilegedUser("victim") as victim:
        subprocess.run(victim.command("touch", path), check=True)

A test that needs users calls require_users(test) first: it is skipped where users
cannot be made (not root, no useradd), and fails there under CI=true."""

import os
import pwd
import shutil
import signal
import subprocess
import time
import uuid


def require_users(test):
    """Skips (or, under CI, fails) the test where no user can be made here."""
    reason = None
    if os.geteuid() != 0:
        reason = "making users needs root"
    elif not (shutil.which("useradd") and shutil.which("userdel") and shutil.which("setpriv")):
        reason = "useradd, userdel or setpriv is missing"
    if reason is not None:
        if os.environ.get("CI") == "true":
            test.fail(reason)
        test.skipTest(reason)


class UnprivilegedUser:
    """A user of its own for one test; command() runs a program as that user."""

    def __init__(self, role):
        # Short enough for useradd's 32 characters, unique to this process and call.
        self.name = "vt-%s-%d-%s" % (role[:8], os.getpid(), uuid.uuid4().hex[:6])
        self.uid = None
        self.gid = None

    def __enter__(self):
        subprocess.run(["useradd", "--no-create-home", "--user-group", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", self.name], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        return self

    def __exit__(self, *exc):
        self._end_processes()
        subprocess.run(["userdel", self.name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return False

    def command(self, *args):
        """The command line that runs args as this user, with no other groups."""
        return ["setpriv", "--reuid", str(self.uid), "--regid", str(self.gid), "--clear-groups",
                "--", *map(str, args)]

    def chown(self, *paths):
        for path in paths:
            os.chown(path, self.uid, self.gid, follow_symlinks=False)

    def _processes(self):
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.stat("/proc/" + entry).st_uid == self.uid:
                        found.append(int(entry))
                except OSError:
                    pass
        return found

    def _end_processes(self):
        # Only this user's processes, each by its id: the test started every one of them.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in self._processes():
                try:
                    os.kill(pid, sig)
                except OSError:
                    pass
            deadline = time.monotonic() + 3
            while self._processes() and time.monotonic() < deadline:
                time.sleep(0.05)
            if not self._processes():
                return

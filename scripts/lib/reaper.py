#!/usr/bin/env python3
"""Ends what a run of a script left behind. It waits until the process OWNER (its parent, the
script) has ended, however it ended (an exit, a signal, SIGKILL), and then ends every process
whose environment holds MARK (NAME=VALUE, set by the script for itself and so inherited by
everything it starts): SIGTERM first, SIGKILL to what is left after 2 s, all gone within 8 s.
A process that cleared its environment is reached through the namespace or the process that
holds it. When the file SPARE exists at that moment (a demo that leaves its window open on
purpose), nothing is ended and SPARE is removed.

    reaper.py OWNER MARK [SPARE]
"""
import os
import select
import signal
import sys
import time


def marked(mark):
    me = os.getpid()
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == me:
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                env = f.read()
        except OSError:
            continue
        if mark in env.split(b"\0"):
            yield int(name)


def wait_for_end(owner):
    if os.getppid() != owner:  # ended already (this process has been handed to another parent)
        return
    try:
        fd = os.pidfd_open(owner)
    except (AttributeError, OSError):
        while os.getppid() == owner:
            time.sleep(0.2)
        return
    poll = select.poll()
    poll.register(fd, select.POLLIN)
    while not poll.poll():
        pass
    os.close(fd)


def reap(mark):
    start = time.monotonic()
    termed = set()
    while True:
        pids = list(marked(mark))
        elapsed = time.monotonic() - start
        if not pids or elapsed > 8:
            return
        for pid in pids:
            try:
                if elapsed < 2 and pid not in termed:
                    os.kill(pid, signal.SIGTERM)
                    termed.add(pid)
                elif elapsed >= 2:
                    os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)


def main(owner, mark, spare=""):
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_IGN)
    wait_for_end(int(owner))
    if spare and os.path.exists(spare):
        os.unlink(spare)
        return
    reap(mark.encode())


if __name__ == "__main__":
    main(*sys.argv[1:4])

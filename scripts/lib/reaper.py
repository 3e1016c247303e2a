#!/usr/bin/env python3
"""Ends what a run of a script left behind. It waits until the process OWNER (its parent, the
script) has ended, however it ended (an exit, a signal, SIGKILL), and then ends every process
whose environment holds MARK (NAME=VALUE, set by the script for itself and so inherited by
everything it starts): SIGTERM first, SIGKILL to what is left after 2 s, all gone within 8 s.
A process that cleared its environment is reached through the namespace or the process that
holds it.

Each process is pinned by a pidfd before it is signalled, its mark is read again through that
pin, and the signal goes through the pidfd: a number that a marked process had and that another
process took since is never signalled.

SPARE, when given, is a file in a folder of the run's own: when it exists at that moment (a demo
that leaves its window open on purpose), the processes it names, one "PID START" a line (START:
field 22 of /proc/PID/stat, so that a number taken by another process names nothing) are left
running. The file and its folder (when empty) are removed.

    reaper.py OWNER MARK [SPARE]
"""
import os
import select
import signal
import sys
import time


def marked(mark):
    """The numbers of the processes whose environment holds mark, as listed at this moment."""
    me = os.getpid()
    for name in os.listdir("/proc"):
        if name.isdigit() and int(name) != me and holds_mark(int(name), mark):
            yield int(name)


def holds_mark(pid, mark):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            env = f.read()
    except OSError:
        return False
    return mark in env.split(b"\0")


def start_time(pid):
    """Field 22 of /proc/PID/stat (the process's start, in clock ticks after boot), or None."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return None
    fields = stat.rpartition(b")")[2].split()  # fields 3 onwards (the name may hold anything)
    return int(fields[19]) if len(fields) > 19 else None


def read_spared(path):
    """The (pid, start) pairs that the file at path names; none when it is missing or cannot be
    read."""
    try:
        with open(path, "rb") as f:
            lines = f.read().splitlines()
    except OSError:
        return set()
    spared = set()
    for line in lines:
        parts = line.split()
        if len(parts) == 2 and parts[0].isdigit() and parts[1].isdigit():
            spared.add((int(parts[0]), int(parts[1])))
    return spared


def end(pid, mark, spared, sig):
    """Sends sig to the process pid when it holds mark and is not spared, through a pidfd that
    pins it; returns whether it was such a process."""
    try:
        fd = os.pidfd_open(pid)
    except OSError:  # ended already
        return False
    try:
        # Pinned now: the number names this process until the fd is closed; read what it is.
        if not holds_mark(pid, mark) or (pid, start_time(pid)) in spared:
            return False
        try:
            signal.pidfd_send_signal(fd, sig)
        except ProcessLookupError:
            return False
        return True
    finally:
        os.close(fd)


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


def reap(mark, spared=frozenset()):
    start = time.monotonic()
    termed = set()
    while time.monotonic() - start <= 8:
        elapsed = time.monotonic() - start
        found = False
        for pid in marked(mark):
            if elapsed < 2 and pid in termed:
                found |= holds_mark(pid, mark)
                continue
            if end(pid, mark, spared, signal.SIGTERM if elapsed < 2 else signal.SIGKILL):
                found = True
                termed.add(pid)
        if not found:
            return
        time.sleep(0.05)


def main(owner, mark, spare=""):
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_IGN)
    wait_for_end(int(owner))
    spared = set()
    if spare:
        spared = read_spared(spare)
        for remove, path in ((os.unlink, spare), (os.rmdir, os.path.dirname(spare))):
            try:
                remove(path)
            except OSError:
                pass
    reap(mark.encode(), spared)


if __name__ == "__main__":
    main(*sys.argv[1:4])

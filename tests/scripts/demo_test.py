#!/usr/bin/env python3
"""Tests of the reaper that ends a run's processes: it signals only a process that carries the
run's mark when the signal goes out.

    tests/scripts/demo_test.py [--checks FILE]

With --checks, one line "PASS <case>", "FAIL <case>" or "SKIP <case>" per case is appended to
FILE, for scripts/test to count.
"""
import argparse
import importlib.util
import os
import signal
import subprocess
import sys
import unittest
import uuid

import scripts_test
from scripts_test import DEADLINE, REPO, TempCase

spec = importlib.util.spec_from_file_location("reaper", REPO / "scripts/lib/reaper.py")
reaper = importlib.util.module_from_spec(spec)
spec.loader.exec_module(reaper)


class ReaperTest(TempCase):
    """A number that the listing of marked processes holds is signalled only when the process
    that has it when the signal goes out carries the mark."""

    def sleeper(self, marked):
        env = dict(os.environ)
        if marked:
            env[self.mark] = "1"
        p = subprocess.Popen(["sleep", "3600"], env=env)
        self.addCleanup(lambda: p.poll() is None and (p.kill(), p.wait()))
        return p

    def setUp(self):
        super().setUp()
        self.mark = f"VX_TEST_MARK_{uuid.uuid4().hex}"
        real = reaper.marked
        self.listed = []  # numbers that the listing holds besides the marked processes
        reaper.marked = lambda mark: list(real(mark)) + self.listed
        self.addCleanup(setattr, reaper, "marked", real)

    def ended(self, p):
        """Whether p was ended by a signal (it is reaped here)."""
        try:
            return p.wait(timeout=DEADLINE) < 0
        except subprocess.TimeoutExpired:
            return False

    def test_a_number_taken_by_an_unmarked_process_is_not_signalled(self):
        # The listing was made while these numbers were marked processes'; since then one was
        # taken by a process without the mark, and the other's process has ended.
        marked = self.sleeper(True)
        taken = self.sleeper(False)
        gone = subprocess.Popen(["true"])
        gone.wait()
        self.listed += [taken.pid, gone.pid]
        reaper.reap(f"{self.mark}=1".encode())
        self.assertTrue(self.ended(marked))
        self.assertIsNone(taken.poll(), "a process without the mark was signalled")


def main():
    # As scripts_test.main: the scripts under test start with the usual signal dispositions.
    if signal.getsignal(signal.SIGINT) is signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    for ignored in (signal.SIGHUP, signal.SIGTERM):
        if signal.getsignal(ignored) is signal.SIG_IGN:
            signal.signal(ignored, signal.SIG_DFL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--checks", help="file to append one verdict line per case to")
    args, rest = parser.parse_known_args()
    loader = unittest.defaultTestLoader
    suite = (loader.loadTestsFromNames(rest, sys.modules[__name__]) if rest
             else loader.loadTestsFromModule(sys.modules[__name__]))
    result = unittest.TextTestRunner(verbosity=2,
                                     resultclass=scripts_test.VerdictResult).run(suite)
    if args.checks:
        with open(args.checks, "a", encoding="utf-8") as f:
            for line in result.verdicts():
                print(line, file=f)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

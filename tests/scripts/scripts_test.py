#!/usr/bin/env python3
"""Tests of the scripts that make, remove and hold Wine prefixes, i386 roots and sessions, and of
the apt sources reader that names the archive of an i386 root.

Every case works in folders of its own under the temporary folder: the i386 root is a stand-in
made where scripts/win32-root looks for one (VX_WIN32_ROOT_CACHE), with enough in it for the
script's own logic (locks, sessions, prefix copies); nothing i386 runs.

    tests/scripts/scripts_test.py [--checks FILE]

With --checks, one line "PASS <case>", "FAIL <case>" or "SKIP <case>" per case is appended to
FILE, for scripts/test to count.
"""
import argparse
import fcntl
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parents[2] / "scripts"
WIN32_ROOT = str(SCRIPTS / "win32-root")
WINE_PREFIX = str(SCRIPTS / "wine-prefix")
WINE_ISOLATED = str(SCRIPTS / "wine-isolated")
ARCHIVE_URI = str(SCRIPTS / "win32-root.d/archive-uri.py")
DEADLINE = 30  # seconds: a bound for waits on a condition, never a wait of its own


def script_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("VX_", "WINE"))}
    env.update(extra)
    return env


def run(cmd, env, timeout=120):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def wait_until(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            raise AssertionError(f"not within {DEADLINE} s: {what}")
        time.sleep(0.05)


def alive(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat.rpartition(")")[2].split()[0] != "Z"


def lock_is_held(path):
    """Whether someone holds the lock file at path (shared or exclusive)."""
    with open(path) as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return True
        fcntl.flock(f, fcntl.LOCK_UN)
        return False


def stand_in_root(cache):
    """A stand-in root for the current recipe in cache, with a 32-bit prefix template.
    Returns the root's folder (the one holding recipe, lock, root/, prefix/)."""
    root = Path(run([WIN32_ROOT, "path"], script_env(VX_WIN32_ROOT_CACHE=str(cache))).stdout.strip())
    folder = root.parent
    for sub in ("proc", "dev", "tmp"):
        (root / sub).mkdir(parents=True)
    qemu = folder / "qemu/usr/bin/qemu-i386"
    qemu.parent.mkdir(parents=True)
    shutil.copy("/bin/true", qemu)
    template = folder / "prefix"
    template.mkdir()
    (template / "system.reg").write_text("WINE REGISTRY Version 2\n#arch=win32\n")
    (template / ".done").write_text("")
    (folder / "recipe").write_text("vorlix-i386-root stand-in\n")
    return folder


class TempCase(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="vx-scripts-test."))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)


class PrefixRemovalTest(TempCase):
    """The scripts that make a prefix at DIR remove only a prefix or an empty folder there."""

    def setUp(self):
        super().setUp()
        self.victim = self.tmp / "documents"
        self.victim.mkdir()
        (self.victim / "letter.txt").write_text("mine")
        self.link = self.tmp / "link"
        self.link.symlink_to(self.victim)
        self.file = self.tmp / "notes.txt"
        self.file.write_text("also mine")
        self.targets = {
            "a folder with a file": str(self.victim),
            "a link to that folder": str(self.link),
            "a link to that folder, with a slash": f"{self.link}/",
            "a file": str(self.file),
        }

    def assert_all_left(self):
        self.assertEqual((self.victim / "letter.txt").read_text(), "mine")
        self.assertEqual(sorted(p.name for p in self.victim.iterdir()), ["letter.txt"])
        self.assertTrue(self.link.is_symlink())
        self.assertEqual(os.readlink(self.link), str(self.victim))
        self.assertEqual(self.file.read_text(), "also mine")

    def check_refused(self, command, env_for):
        for name, target in self.targets.items():
            with self.subTest(target=name):
                result = run(command(target), env_for(target))
                self.assertNotEqual(result.returncode, 0, result.stderr)
                self.assertIn("left as it is", result.stderr)
                self.assert_all_left()

    def test_wine_prefix(self):
        self.check_refused(lambda t: [WINE_PREFIX, t], lambda t: script_env())

    def test_wine_isolated_with_such_a_wineprefix(self):
        self.check_refused(lambda t: [WINE_ISOLATED, "true"], lambda t: script_env(WINEPREFIX=t))

    def test_win32_root_prefix(self):
        cache = self.tmp / "cache"
        stand_in_root(cache)
        env = script_env(VX_WIN32_ROOT_CACHE=str(cache))
        self.check_refused(lambda t: [WIN32_ROOT, "prefix", t], lambda t: env)

    def test_win32_root_prefix_replaces_a_prefix_or_an_empty_folder(self):
        cache = self.tmp / "cache"
        stand_in_root(cache)
        env = script_env(VX_WIN32_ROOT_CACHE=str(cache))
        old = self.tmp / "old-prefix"
        old.mkdir()
        (old / "system.reg").write_text("old")
        (old / "old.txt").write_text("old")
        broken_off = self.tmp / "broken-off"
        broken_off.mkdir()
        (broken_off / ".vx-wine-prefix").write_text("")
        (broken_off / "half.txt").write_text("")
        empty = self.tmp / "empty"
        empty.mkdir()
        for target in (self.tmp / "new/prefix", empty, old, broken_off):
            with self.subTest(target=target.name):
                result = run([WIN32_ROOT, "prefix", str(target)], env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("#arch=win32", (target / "system.reg").read_text())
                self.assertEqual(sorted(p.name for p in target.iterdir()),
                                 [".vx-wine-prefix", "system.reg"])


class PruneTest(TempCase):
    """A new root removes only the unused roots of other recipes that win32-root made."""

    def root_of(self, name, recipe="vorlix-i386-root 0: an older recipe\n", lock=True):
        folder = self.cache / name
        (folder / "root/etc").mkdir(parents=True)
        (folder / "recipe").write_text(recipe)
        if lock:
            (folder / "lock").write_text("")
        return folder

    def test_prune(self):
        self.cache = self.tmp / "cache"
        self.cache.mkdir()
        current = stand_in_root(self.cache)
        stale = self.root_of("0123456789abcdef")
        broken_off = self.root_of("89abcdef01234567.new")
        in_use = self.root_of("fedcba9876543210")
        older = self.root_of("0000111122223333", lock=False)
        foreign = self.cache / "photos"
        foreign.mkdir()
        (foreign / "beach.jpg").write_text("x")
        cooking = self.root_of("cooking", recipe="bread: flour, water, salt\n")
        beside = self.tmp / "elsewhere"
        beside.mkdir()
        (beside / "recipe").write_text("vorlix-i386-root 0: beside\n")
        (beside / "lock").write_text("")
        (self.cache / "link").symlink_to(beside)
        (self.cache / "readme.txt").write_text("x")

        env = script_env(VX_WIN32_ROOT_CACHE=str(self.cache))
        with open(in_use / "lock") as held:
            fcntl.flock(held, fcntl.LOCK_SH)
            result = run([WIN32_ROOT, "prune"], env)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertFalse(stale.exists())
            self.assertFalse(broken_off.exists())
            for kept in (current / "root/proc", in_use / "root/etc", older / "root/etc",
                         foreign / "beach.jpg", cooking / "root/etc", beside / "recipe",
                         self.cache / "readme.txt"):
                self.assertTrue(kept.exists(), kept)
            self.assertTrue((self.cache / "link").is_symlink())
            self.assertEqual(sorted(p.name for p in self.cache.iterdir()),
                             sorted(["lock", current.name, in_use.name, older.name, "photos",
                                     "cooking", "link", "readme.txt"]))
        # Free again, the root of the other recipe goes too.
        result = run([WIN32_ROOT, "prune"], env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(in_use.exists())
        self.assertTrue((current / "recipe").exists())


class ArchiveUriTest(TempCase):
    """The i386 root comes from the first source of Debian's main archive for the suite."""

    def uri(self, suite):
        result = run(["/usr/bin/python3", ARCHIVE_URI, suite, str(self.tmp)], script_env())
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_one_line_and_deb822_sources(self):
        (self.tmp / "sources.list.d").mkdir()
        (self.tmp / "sources.list").write_text(
            "# deb http://commented.example/debian bookworm main\n"
            "deb-src http://src.example/debian bookworm main\n"
            "deb http://contrib.example/debian bookworm contrib\n"
            "deb [arch=amd64 signed-by=/k.gpg] http://one.example/debian/ bookworm contrib main # x\n"
            "deb http://two.example/debian bookworm main\n")
        (self.tmp / "sources.list.d/a.sources").write_text(
            "Types: deb\nURIs: http://off.example/debian\nSuites: trixie\nComponents: main\n"
            "Enabled: no\n\n"
            "Types: deb-src deb\n# a comment\nURIs: http://three.example/debian http://four.example\n"
            "Suites: trixie sid\nComponents: contrib main\n")
        (self.tmp / "sources.list.d/b.list").write_text("deb http://five.example/d sid main\n")
        self.assertEqual(self.uri("bookworm"), "http://one.example/debian")
        self.assertEqual(self.uri("trixie"), "http://three.example/debian")
        self.assertEqual(self.uri("sid"), "http://five.example/d")  # .list files come first
        self.assertEqual(self.uri("bullseye"), "")

    def test_no_sources(self):
        self.assertEqual(self.uri("bookworm"), "")


def has_binfmt_per_namespace():
    major, minor = (int(x) for x in platform.release().split(".")[:2])
    return (major, minor) >= (6, 7)


@unittest.skipUnless(has_binfmt_per_namespace(), "needs Linux 6.7 (binfmt_misc per namespace)")
class SessionTest(TempCase):
    """The holder of a session keeps the root in use and ends with the process that started it."""

    def setUp(self):
        super().setUp()
        self.root = stand_in_root(self.tmp / "cache")
        self.env = script_env(VX_WIN32_ROOT_CACHE=str(self.tmp / "cache"))
        self.session = self.tmp / "session"
        self.addCleanup(run, [WIN32_ROOT, "session", "stop", str(self.session)], self.env)

    def start(self):
        """Starts a session from a starter process that lives on; returns the starter."""
        started = self.tmp / "started"
        log = open(self.tmp / "starter.log", "w")
        self.addCleanup(log.close)
        starter = subprocess.Popen(
            ["bash", "-c", '"$1" session start "$2" && : >"$3" && exec sleep 600', "starter",
             WIN32_ROOT, str(self.session), str(started)],
            env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.addCleanup(lambda: starter.poll() is None and (starter.kill(), starter.wait()))
        wait_until(lambda: started.exists() or starter.poll() is not None, "the session starts")
        self.assertTrue(started.exists(), (self.tmp / "starter.log").read_text())
        self.holder = int((self.session / "pid").read_text())
        self.inner = int((self.session / "inner").read_text())
        self.assertTrue(alive(self.holder) and alive(self.inner))
        return starter

    def wait_until_ended(self):
        wait_until(lambda: not alive(self.holder) and not alive(self.inner), "the holder ends")

    def test_holder_ends_when_its_starter_is_killed(self):
        starter = self.start()
        starter.kill()
        starter.wait()
        self.wait_until_ended()

    def test_session_holds_its_root_until_stopped(self):
        starter = self.start()
        self.assertTrue(lock_is_held(self.root / "lock"), "the session does not hold the root")
        result = run([WIN32_ROOT, "session", "stop", str(self.session)], self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.wait_until_ended()
        wait_until(lambda: not lock_is_held(self.root / "lock"), "the root is free again")
        self.assertIsNone(starter.poll())


class VerdictResult(unittest.TextTestResult):
    """Keeps one verdict per case (a case fails when any of its subtests fails)."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.cases, self.failed, self.skipped_ids = [], set(), set()

    def startTest(self, test):
        super().startTest(test)
        self.cases.append(test.id())

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self.failed.add(test.id())

    def addError(self, test, err):
        super().addError(test, err)
        self.failed.add(getattr(test, "test_case", test).id())

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            self.failed.add(test.id())

    def addSkip(self, test, reason):
        super().addSkip(test, reason)
        self.skipped_ids.add(test.id())

    def verdicts(self):
        ids = self.cases + sorted(self.failed - set(self.cases))
        for case in ids:
            name = "scripts " + case.removeprefix("__main__.")
            if case in self.failed:
                yield f"FAIL {name}"
            elif case in self.skipped_ids:
                yield f"SKIP {name}"
            else:
                yield f"PASS {name}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--checks", help="file to append one verdict line per case to")
    args, rest = parser.parse_known_args()
    loader = unittest.defaultTestLoader
    suite = (loader.loadTestsFromNames(rest, sys.modules[__name__]) if rest
             else loader.loadTestsFromModule(sys.modules[__name__]))
    result = unittest.TextTestRunner(verbosity=2, resultclass=VerdictResult).run(suite)
    if args.checks:
        with open(args.checks, "a", encoding="utf-8") as f:
            for line in result.verdicts():
                print(line, file=f)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

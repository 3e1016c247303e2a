#!/usr/bin/env python3
"""Tests of the scripts that make, remove and hold Wine prefixes, i386 roots and sessions, of
the apt sources reader that names the archive of an i386 root, and of what scripts/test,
scripts/demo and `win32-root run` leave behind: only what is theirs is removed or signalled, a
second run from one checkout stops, and nothing they start outlives them.

Every case works in folders of its own under the temporary folder: the i386 root is a stand-in
made where scripts/win32-root looks for one (VX_WIN32_ROOT_CACHE), with enough in it for the
script's own logic (locks, sessions, prefix copies); nothing i386 runs. scripts/test and
scripts/demo run in a copy of the scripts (a checkout of their own) with stand-ins for the
heavy programs (cmake, ctest, scripts/setup) first in PATH. Every process a case starts carries
a variable of the case's own in its environment, by which the case finds what is left.

    tests/scripts/scripts_test.py [--checks FILE]

With --checks, one line "PASS <case>", "FAIL <case>" or "SKIP <case>" per case is appended to
FILE, for scripts/test to count.
"""
import argparse
import fcntl
import os
import platform
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
SCRIPTS = REPO / "scripts"
WIN32_ROOT = str(SCRIPTS / "win32-root")
WINE_PREFIX = str(SCRIPTS / "wine-prefix")
WINE_ISOLATED = str(SCRIPTS / "wine-isolated")
ARCHIVE_URI = str(SCRIPTS / "win32-root.d/archive-uri.py")
DEADLINE = 30  # seconds: a bound for waits on a condition, never a wait of its own
LEFTOVER_DEADLINE = 10  # seconds within which nothing a script started may still run


def script_env(**extra):
    """The environment of this process without the project's variables and the display (the
    mark of an enclosing run, VX_OWNED_*, stays: what a case starts is that run's too)."""
    env = {k: v for k, v in os.environ.items()
           if k.startswith("VX_OWNED_") or not k.startswith(("VX_", "WINE", "DISPLAY"))}
    env.update(extra)
    return env


def run(cmd, env, timeout=120):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def wait_until(condition, what, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while not condition():
        if time.monotonic() > end:
            raise AssertionError(f"not within {deadline} s: {what}")
        time.sleep(0.05)


def processes_with(token):
    """{pid: command line} of the live processes whose environment or command line holds token
    (bytes); zombies are not counted."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            env = Path(f"/proc/{name}/environ").read_bytes()
            cmd = Path(f"/proc/{name}/cmdline").read_bytes()
        except OSError:
            continue
        if (token in env or token in cmd) and alive(name):
            found[int(name)] = cmd.replace(b"\0", b" ").decode(errors="replace").strip()
    return found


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


# A bash function for a driver run as the first process of a pid namespace of its own: take_pid
# PID starts `sleep 600` (someone else's process) on the free pid PID, by choosing the
# namespace's next pid, and names it in $other.
TAKE_PID = r"""
take_pid() {
  for _ in $(seq 100); do
    echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid
    sleep 600 &
    other=$!
    [ "$other" = "$1" ] && return 0
    kill "$other"
  done
  return 1
}
"""


def pid_namespace_with_chosen_pids(env):
    """Whether a pid namespace can be made here whose next pid can be chosen."""
    return bool(shutil.which("unshare")) and run(
        ["unshare", "--pid", "--fork", "--mount-proc", "sh", "-c",
         "echo 9 >/proc/sys/kernel/ns_last_pid"], env).returncode == 0


def in_pid_namespace(driver, env):
    """Starts the bash script driver as the first process of a pid namespace of its own (all in
    it end with it); returns the process."""
    return subprocess.Popen(["unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "bash",
                             "-c", TAKE_PID + driver], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL)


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
        started.unlink(missing_ok=True)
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

    def test_start_takes_an_empty_folder_or_a_sessions_own(self):
        # An empty folder (as mktemp -d makes), then that folder again after its session ended.
        self.session.mkdir()
        for _ in range(2):
            starter = self.start()
            run([WIN32_ROOT, "session", "stop", str(self.session)], self.env)
            self.wait_until_ended()
            starter.kill()
            starter.wait()


class OwnedProcesses(TempCase):
    """A case that starts scripts: each gets a mark of the case's own in its environment; at the
    end, whatever still carries it is killed (a script under test that leaves something behind
    fails its case, but never leaves it running after the case)."""

    def setUp(self):
        super().setUp()
        self.mark = f"VX_TEST_MARK_{uuid.uuid4().hex}"
        self.number = f"3600.{uuid.uuid4().int % 10**15:015d}1"  # a time for sleep
        self.token = self.mark.encode()
        self.addCleanup(self.kill_leftovers)

    def kill_leftovers(self):
        for _ in range(50):
            left = self.leftovers()
            if not left:
                return
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)

    def env(self, **extra):
        return script_env(**{self.mark: "1"}, **extra)

    def leftovers(self):
        # A process that clears its environment is found by a number of the case's own in its
        # command line (see RunInRootTest).
        return {**processes_with(self.token), **processes_with(self.number.encode())}

    def assert_nothing_left(self, what):
        try:
            wait_until(lambda: not self.leftovers(), what, LEFTOVER_DEADLINE)
        except AssertionError:
            left = self.leftovers()
            raise AssertionError(f"still running {LEFTOVER_DEADLINE} s after {what}: {left}")


# How a script run from a shell is ended: (name, what sends it to the script's process, which
# leads a process group of its own, as a shell's job does).
ENDINGS = (("Ctrl-C", lambda p: os.killpg(p.pid, signal.SIGINT)),
           ("SIGTERM", lambda p: p.send_signal(signal.SIGTERM)),
           ("SIGHUP", lambda p: p.send_signal(signal.SIGHUP)),
           ("SIGKILL", lambda p: p.send_signal(signal.SIGKILL)))

STUB = """#!/bin/sh
# A stand-in for {name}: "ok", "fail", or "block" (runs until ended), after STUB_{upper}.
echo "$$ $*" >>"$STUB_DIR/{name}.calls"
case "${{STUB_{upper}:-ok}}" in
fail) exit 1 ;;
block) : >"$STUB_DIR/{name}.started"; sleep 3600; exit 1 ;;
esac
exit 0
"""


def checkout(tmp):
    """A checkout of the scripts (and the e2e drivers) in tmp, with scripts/setup and
    scripts/check-format stood in for; returns its folder and a folder of stand-ins for cmake
    and ctest to put first in PATH."""
    co = tmp / "checkout"
    shutil.copytree(SCRIPTS, co / "scripts", symlinks=True)
    for e2e in ("support", "roundtrip"):
        shutil.copytree(REPO / "tests/e2e" / e2e, co / "tests/e2e" / e2e, symlinks=True)
    for stand_in in ("setup", "check-format"):
        (co / "scripts" / stand_in).write_text("#!/bin/sh\nexit 0\n")
    stubs = tmp / "stubs"
    stubs.mkdir()
    for name in ("cmake", "ctest"):
        (stubs / name).write_text(STUB.format(name=name, upper=name.upper()))
        (stubs / name).chmod(0o755)
    return co, stubs


class RunScriptsTest(OwnedProcesses):
    """scripts/test and scripts/demo remove only what is theirs, run one at a time per checkout,
    hold the i386 root for the whole run, and leave nothing running after they end."""

    def setUp(self):
        super().setUp()
        self.co, self.stubs = checkout(self.tmp)
        self.cache = self.tmp / "cache"
        self.root = stand_in_root(self.cache)

    def stub_env(self, **extra):
        return self.env(PATH=f"{self.stubs}:{os.environ['PATH']}", STUB_DIR=str(self.stubs),
                        VX_WIN32_ROOT_CACHE=str(self.cache), **extra)

    def start_test(self, **extra):
        """scripts/test of the checkout, in a process group of its own, until its native tests
        (ctest, stood in for) run; returns it."""
        out = open(self.tmp / "test.log", "w")
        self.addCleanup(out.close)
        run_ = subprocess.Popen([str(self.co / "scripts/test")], env=self.stub_env(
            STUB_CTEST="block", **extra), stdin=subprocess.DEVNULL, stdout=out, stderr=out,
            start_new_session=True)
        self.addCleanup(lambda: run_.poll() is None and (run_.kill(), run_.wait()))
        started = self.stubs / "ctest.started"
        wait_until(lambda: started.exists() or run_.poll() is not None, "the native tests start")
        self.assertTrue(started.exists(), (self.tmp / "test.log").read_text())
        started.unlink()
        return run_

    def test_test_leaves_an_inherited_session_folder(self):
        foreign = self.tmp / "session-of-someone"
        foreign.mkdir()
        (foreign / "value.txt").write_text("mine")
        result = run([str(self.co / "scripts/test")],
                     self.stub_env(STUB_CMAKE="fail", VX_WIN32_SESSION=str(foreign)))
        self.assertIn("FAILED: build native", result.stdout)
        self.assertEqual((foreign / "value.txt").read_text(), "mine")
        self.assert_nothing_left("scripts/test ended")

    def test_second_test_run_of_one_checkout_stops(self):
        first = self.start_test()
        second = run([str(self.co / "scripts/test")], self.stub_env(STUB_CTEST="block"), timeout=60)
        self.assertNotEqual(second.returncode, 0)
        self.assertIn(f"pid {first.pid}", second.stderr)
        self.assertIn("another run", second.stderr)
        # The first run's results are its own still, and it goes on.
        self.assertIsNone(first.poll())
        self.assertFalse((self.stubs / "ctest.started").exists())
        self.assertIn("PASS build native", (self.co / "build/results/checks.txt").read_text())

    def test_test_holds_the_root_to_its_end(self):
        self.start_test()
        self.assertTrue(lock_is_held(self.root / "lock"), "the root is not held during the tests")

    def test_test_leaves_nothing_running(self):
        for name, send in ENDINGS:
            with self.subTest(signal=name):
                test_run = self.start_test()
                self.assertTrue(any("Xvfb" in c for c in processes_with(self.token).values()),
                                "the run has no Xvfb of its own")
                send(test_run)
                test_run.wait(timeout=DEADLINE)
                self.assert_nothing_left(f"{name} to scripts/test")

    def test_test_uses_a_private_display(self):
        self.start_test(DISPLAY=":7777")
        ctest = (self.stubs / "ctest.calls").read_text().splitlines()
        pid = int(ctest[-1].split()[0])
        env = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
        display = [v for v in env if v.startswith(b"DISPLAY=")]
        self.assertEqual(len(display), 1, display)
        self.assertNotEqual(display[0], b"DISPLAY=:7777")

    def test_test_signals_and_awaits_only_its_own_children(self):
        # Xvfb and the root's holder end at once; once they have, a process of someone else's
        # gets the pid of one of them (in a pid namespace, where the test chooses the next pid),
        # and the run goes on. It must neither wait on that process nor signal it.
        if not pid_namespace_with_chosen_pids(self.env()):
            self.skipTest("no pid namespace whose next pid can be chosen")
        stand_ins = {
            "Xvfb": 'echo $$ >"$STUB_DIR/xvfb.pid"; exit 1',
            # The native tests run until the case has placed its process.
            "ctest": '[ -e "$STUB_DIR/go" ] || : >"$STUB_DIR/ctest.started"\n'
                     'until [ -e "$STUB_DIR/go" ]; do sleep 0.05; done',
            # Only the tiers that take no Wine: native and win32 (whose root is never made).
            "cmake": 'case "$*" in *native32*|*win64*|*fuzz*) exit 1 ;; esac',
        }
        for name, text in stand_ins.items():
            (self.stubs / name).write_text(f"#!/bin/sh\n{text}\n")
            (self.stubs / name).chmod(0o755)
        holder = self.co / "scripts/win32-root"
        holder.write_text('#!/bin/sh\n[ "$1" != hold ] || { echo $$ >"$STUB_DIR/holder.pid"; '
                          'echo "win32-root: cannot make the cache folder" >&2; exit 1; }\n')
        shutil.rmtree(self.co / "scripts/checks")
        (self.co / "build/win32").mkdir(parents=True)
        # In the namespace: the run, and a sleep of someone else's on the pid of NAME once the
        # run's process of that name has ended; then whether that sleep was left alone.
        driver = r"""
        "$CO/scripts/test" >"$OUT/test.log" 2>&1 &
        test_run=$!
        until [ -e "$STUB_DIR/ctest.started" ]; do sleep 0.05; done
        taken=$(cat "$STUB_DIR/$NAME.pid")
        while [ -e "/proc/$taken" ]; do sleep 0.05; done
        take_pid "$taken" || exit 3
        : >"$STUB_DIR/go"
        wait "$test_run"
        echo $? >"$OUT/rc"
        if kill -0 "$other" 2>/dev/null; then echo left alone; else echo signalled; fi >"$OUT/other"
        """
        for name in ("xvfb", "holder"):
            with self.subTest(process=name):
                out = self.tmp / f"out-{name}"
                out.mkdir()
                for f in ("go", "ctest.started"):
                    (self.stubs / f).unlink(missing_ok=True)
                shutil.rmtree(self.co / "build/results", ignore_errors=True)
                ns = in_pid_namespace(driver, self.stub_env(CO=str(self.co), OUT=str(out),
                                                            NAME=name))
                self.addCleanup(lambda ns=ns: ns.poll() is None and (ns.kill(), ns.wait()))
                try:
                    ns.wait(timeout=DEADLINE)
                except subprocess.TimeoutExpired:
                    self.fail(f"the run still waits with the {name}'s pid taken by another "
                              f"process: {(out / 'test.log').read_text()}")
                self.assertEqual(ns.returncode, 0, f"the {name}'s pid could not be taken")
                self.assertEqual((out / "other").read_text().strip(), "left alone")
                self.assertIn("FAIL win32 root", (self.co / "build/results/checks.txt").read_text())
        self.assert_nothing_left("scripts/test ended")

    def demo(self, build):
        (build / "build.ninja").parent.mkdir(parents=True, exist_ok=True)
        (build / "build.ninja").write_text("")
        prefix = self.tmp / "prefix"
        prefix.mkdir(exist_ok=True)
        (prefix / "system.reg").write_text("")
        return run([str(self.co / "scripts/demo")],
                   self.stub_env(VX_DEMO_BUILD=str(build), VX_DEMO_PREFIX=str(prefix)))

    def test_demo_leaves_a_work_folder_it_did_not_make(self):
        build = self.tmp / "build-of-someone"
        (build / "demo").mkdir(parents=True)
        (build / "demo/value.txt").write_text("mine")
        result = self.demo(build)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("left as it is", result.stdout + result.stderr)
        self.assertEqual((build / "demo/value.txt").read_text(), "mine")
        self.assert_nothing_left("scripts/demo ended")

    def test_failed_demo_leaves_nothing_running(self):
        # Its programs missing from the build, the demo fails after its Xvfb has started.
        result = self.demo(self.tmp / "build")
        self.assertNotEqual(result.returncode, 0)
        self.assertTrue((self.tmp / "build/demo/.vx-e2e-work").exists(), result.stdout)
        self.assert_nothing_left("scripts/demo failed")
        # Its own work folder (the mark inside) is replaced by the next demo.
        (self.tmp / "build/demo/old.txt").write_text("")
        result = self.demo(self.tmp / "build")
        self.assertFalse((self.tmp / "build/demo/old.txt").exists(), result.stdout)


class DriverDisplayTest(unittest.TestCase):
    """The e2e drivers click on a private Xvfb, or on the display asked for by name."""

    def test_display(self):
        sys.path.insert(0, str(REPO / "tests/e2e/support"))
        import e2e_support
        saved = {k: os.environ.get(k) for k in ("DISPLAY", "VX_TEST_DISPLAY")}
        self.addCleanup(lambda: [os.environ.pop(k, None) if v is None else
                                 os.environ.__setitem__(k, v) for k, v in saved.items()])
        os.environ.pop("VX_TEST_DISPLAY", None)
        os.environ["DISPLAY"] = ":7777"
        xvfb, display = e2e_support.own_display()
        self.assertIsNotNone(xvfb)
        self.addCleanup(lambda: (xvfb.kill(), xvfb.wait()))
        self.assertNotEqual(display, ":7777")
        self.assertTrue(os.path.exists("/tmp/.X11-unix/X" + display[1:]), display)
        os.environ["VX_TEST_DISPLAY"] = ":5"
        self.assertEqual(e2e_support.own_display(), (None, ":5"))


@unittest.skipUnless(has_binfmt_per_namespace(), "needs Linux 6.7 (binfmt_misc per namespace)")
class RunInRootTest(OwnedProcesses):
    """What `win32-root run CMD` starts ends with it, however it ends; a session stop signals only
    the processes of the session it names."""

    def setUp(self):
        super().setUp()
        self.cache = self.tmp / "cache"
        self.root = stand_in_root(self.cache)
        # The machine's programs inside the stand-in root, at their own paths.
        self.env_ = self.env(VX_WIN32_ROOT_CACHE=str(self.cache),
                             VX_WIN32_BINDS=":".join(d for d in ("/usr", "/bin", "/lib", "/lib64")
                                                     if os.path.isdir(d)))

    def start_session(self):
        """A session started by a starter that lives on (as scripts/test does); returns the
        environment that makes `run` enter it."""
        session = self.tmp / "session"
        log = open(self.tmp / "starter.log", "w")
        self.addCleanup(log.close)
        starter = subprocess.Popen(
            ["bash", "-c", '"$1" session start "$2" && : >"$2/started" && exec sleep 600',
             "starter", WIN32_ROOT, str(session)],
            env=self.env_, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.addCleanup(lambda: starter.poll() is None and (starter.kill(), starter.wait()))
        self.addCleanup(run, [WIN32_ROOT, "session", "stop", str(session)], self.env_)
        wait_until(lambda: (session / "started").exists() or starter.poll() is not None,
                   "the session starts")
        self.assertTrue((session / "started").exists(), (self.tmp / "starter.log").read_text())
        return dict(self.env_, VX_WIN32_SESSION=str(session))

    def test_run_leaves_nothing_running(self):
        for mode in ("a namespace of its own", "a session"):
            env = self.env_ if mode != "a session" else self.start_session()
            for name, send in ENDINGS:
                with self.subTest(mode=mode, signal=name):
                    # CMD runs with a cleared environment: found by the number in its command
                    # line, which its child (a process of CMD's own) carries too.
                    started = self.tmp / "started"
                    started.unlink(missing_ok=True)
                    cmd = f'sleep {self.number} & : >{started}; wait'
                    # From a folder seen inside the root (run keeps the caller's folder).
                    p = subprocess.Popen([WIN32_ROOT, "run", "sh", "-c", cmd, "sh"], env=env,
                                         cwd=self.tmp, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
                    self.addCleanup(lambda p=p: p.poll() is None and (p.kill(), p.wait()))
                    wait_until(lambda: started.exists() or p.poll() is not None, "CMD starts")
                    self.assertTrue(started.exists(), p.poll())
                    wait_until(lambda: any(c.startswith("sleep 3600.")
                                           for c in processes_with(self.number.encode()).values()),
                               "CMD's child runs")
                    send(p)
                    p.wait(timeout=DEADLINE)
                    wait_until(lambda: not processes_with(self.number.encode()),
                               f"CMD and its child end after {name} to win32-root run",
                               LEFTOVER_DEADLINE)
                    if mode != "a session":  # the session's holder carries the mark too
                        self.assert_nothing_left(f"{name} to win32-root run")

    def test_run_ends_with_cmd_though_its_pid_is_taken(self):
        # Once CMD has ended, its pid may be a new process's, for which kill -0 answers as for
        # a running CMD: here it always does (a function of that name in the scripts' BASH_ENV).
        taken = self.tmp / "pid-taken.sh"
        taken.write_text('kill() { [ "$1" != -0 ] || return 0; builtin kill "$@"; }\n')
        for mode in ("a namespace of its own", "a session"):
            env = self.env_ if mode != "a session" else self.start_session()
            with self.subTest(mode=mode):
                try:
                    result = run([WIN32_ROOT, "run", "sh", "-c", "exit 3"],
                                 dict(env, BASH_ENV=str(taken)), timeout=DEADLINE)
                except subprocess.TimeoutExpired:
                    self.fail("win32-root run goes on after CMD has ended")
                self.assertEqual(result.returncode, 3, result.stderr)

    def test_run_awaits_only_its_own_unshare(self):
        # unshare ends before it has made its namespaces, and someone else's process takes its
        # pid while win32-root waits for those namespaces (its wait held still by a stand-in for
        # sleep until then). win32-root must neither wait on that process nor write its id maps.
        if not pid_namespace_with_chosen_pids(self.env()):
            self.skipTest("no pid namespace whose next pid can be chosen")
        stubs = self.tmp / "stubs"
        stubs.mkdir()
        sleep = shutil.which("sleep")
        stand_ins = {
            "unshare": 'echo $$ >"$STUB_DIR/unshare.pid"\n'
                       f'until [ -e "$STUB_DIR/end" ]; do {sleep} 0.05; done\nexit 1',
            "sleep": 'if [ "$1" = 0.02 ] && [ ! -e "$STUB_DIR/go" ]; then\n'
                     '  : >"$STUB_DIR/sleeping"\n'
                     f'  until [ -e "$STUB_DIR/go" ]; do {sleep} 0.05; done\nfi\n'
                     f'exec {sleep} "$@"',
        }
        for name, text in stand_ins.items():
            (stubs / name).write_text(f"#!/bin/sh\n{text}\n")
            (stubs / name).chmod(0o755)
        driver = r"""
        PATH=$STUB_DIR:$PATH "$WIN32_ROOT" run true 2>"$STUB_DIR/run.log" &
        run_=$!
        until [ -e "$STUB_DIR/sleeping" ]; do sleep 0.05; done
        taken=$(cat "$STUB_DIR/unshare.pid")
        : >"$STUB_DIR/end"
        while [ -e "/proc/$taken" ]; do sleep 0.05; done
        take_pid "$taken" || exit 3
        : >"$STUB_DIR/go"
        wait "$run_"
        echo $? >"$STUB_DIR/rc"
        if kill -0 "$other" 2>/dev/null; then echo left alone; else echo signalled; fi \
          >"$STUB_DIR/other"
        """
        ns = in_pid_namespace(driver, dict(self.env_, WIN32_ROOT=WIN32_ROOT,
                                           STUB_DIR=str(stubs)))
        self.addCleanup(lambda: ns.poll() is None and (ns.kill(), ns.wait()))
        try:
            self.assertEqual(ns.wait(timeout=DEADLINE), 0, "unshare's pid could not be taken")
        except subprocess.TimeoutExpired:
            self.fail("win32-root run waits on a process that took the pid of its unshare")
        self.assertEqual((stubs / "rc").read_text().strip(), "1",
                         (stubs / "run.log").read_text())
        self.assertEqual((stubs / "other").read_text().strip(), "left alone")
        self.assertNotIn("id maps", (stubs / "run.log").read_text())

    def test_hold_and_session_follow_only_their_own_caller(self):
        # The caller ends once win32-root has started but before it has looked at the caller
        # (held back by its BASH_ENV until then), and someone else's process takes the caller's
        # pid. Nothing must hold the root or keep a session for that process.
        if not pid_namespace_with_chosen_pids(self.env()):
            self.skipTest("no pid namespace whose next pid can be chosen")
        late = self.tmp / "late.sh"
        late.write_text('[ -n "${LATE_DONE:-}" ] || { export LATE_DONE=1; : >"$STUB_DIR/started"; '
                        'until [ -e "$STUB_DIR/taken" ]; do sleep 0.01; done; }\n')
        driver = r"""
        sh -c 'echo $$ >"$STUB_DIR/caller.pid"
               exec env BASH_ENV="$LATE" "$@" >"$STUB_DIR/log" 2>&1 &
               until [ -e "$STUB_DIR/started" ]; do sleep 0.01; done' sh "$WIN32_ROOT" "$@"
        take_pid "$(cat "$STUB_DIR/caller.pid")" || exit 3
        : >"$STUB_DIR/taken"
        # win32-root is this shell's child now (the namespace's first process adopts it).
        wait
        """
        for cmd in (["hold"], ["session", "start", str(self.tmp / "session")]):
            with self.subTest(cmd=cmd[0]):
                stubs = self.tmp / f"stubs-{cmd[0]}"
                stubs.mkdir()
                ns = subprocess.Popen(
                    ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "bash", "-c",
                     TAKE_PID + driver, "driver", *cmd], stdin=subprocess.DEVNULL,
                    env=dict(self.env_, WIN32_ROOT=WIN32_ROOT, STUB_DIR=str(stubs),
                             LATE=str(late)))
                self.addCleanup(lambda ns=ns: ns.poll() is None and (ns.kill(), ns.wait()))
                wait_until(lambda: (stubs / "taken").exists() or ns.poll() is not None,
                           "the caller's pid is taken")
                self.assertTrue((stubs / "taken").exists(), "the caller's pid could not be taken")
                lock = self.root / "lock"
                held = lambda: lock.exists() and lock_is_held(lock)
                wait_until(lambda: "has ended" in (stubs / "log").read_text() or held(),
                           f"win32-root {cmd[0]} stops or holds the root")
                self.assertFalse(held(), f"win32-root {cmd[0]} holds the root for someone else")
                self.assertIn("has ended", (stubs / "log").read_text())
                ns.kill()
                ns.wait()

    def test_session_stop_signals_only_the_sessions_processes(self):
        # A session folder left over (say, from before a reboot) whose pid files now name
        # processes of someone else's.
        session = self.tmp / "session"
        session.mkdir()
        others = [subprocess.Popen(["sleep", "3600"], env=self.env()) for _ in range(2)]
        for p in others:
            self.addCleanup(lambda p=p: (p.kill(), p.wait()))
        (session / ".vx-win32-session").write_text("")
        (session / "root").write_text(str(self.root / "root") + "\n")
        (session / "pid").write_text(f"{others[0].pid}\n")
        (session / "inner").write_text(f"{others[1].pid}\n")
        # Start times recorded for the processes that had those pids before: not these.
        (session / "pid-started").write_text("1\n")
        (session / "inner-started").write_text("2\n")
        result = run([WIN32_ROOT, "session", "stop", str(session)], self.env_)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(all(p.poll() is None for p in others), "a foreign process was signalled")
        # An older session folder (no start times at all) is not signalled either.
        (session / "pid").write_text(f"{others[0].pid}\n")
        (session / "inner").write_text(f"{others[1].pid}\n")
        run([WIN32_ROOT, "session", "stop", str(session)], self.env_)
        self.assertTrue(all(p.poll() is None for p in others), "a foreign process was signalled")
        # A folder that is no session folder gets nothing written or removed.
        foreign = self.tmp / "documents"
        foreign.mkdir()
        (foreign / "pid").write_text(f"{others[0].pid}\n")
        run([WIN32_ROOT, "session", "stop", str(foreign)], self.env_)
        self.assertEqual(sorted(p.name for p in foreign.iterdir()), ["pid"])
        self.assertIsNone(others[0].poll())


class WineIsolatedTest(OwnedProcesses):
    """scripts/wine-isolated signals its command only while the command runs."""

    def test_a_stop_after_the_command_has_ended_spares_its_pid(self):
        if not pid_namespace_with_chosen_pids(self.env()):
            self.skipTest("no pid namespace whose next pid can be chosen")
        template = self.tmp / "template"
        template.mkdir()
        (template / "system.reg").write_text("")
        stubs = self.tmp / "stubs"
        stubs.mkdir()
        # A wineserver whose wait for the end of the test's server lasts until "go": the stop
        # comes then, after the command has ended. It names the process of wine-isolated that
        # runs the command (its parent's parent).
        (stubs / "wineserver").write_text(
            '#!/bin/sh\n[ "$1" = -w ] || exit 0\n[ -e "$STUB_DIR/go" ] && exit 0\n'
            'set -- $(sed "s/.*) //" /proc/$PPID/stat)\necho $2 >"$STUB_DIR/inside.pid"\n'
            'until [ -e "$STUB_DIR/go" ]; do sleep 0.05; done\n')
        (stubs / "wineserver").chmod(0o755)
        # The command ends at once; someone else's process takes its pid; then the stop. Its
        # signal is taken before "go" lets the wait for the server end.
        driver = r"""
        "$WINE_ISOLATED" sh -c 'echo $$ >"$STUB_DIR/command.pid"' &
        isolated=$!
        until [ -e "$STUB_DIR/inside.pid" ]; do sleep 0.05; done
        take_pid "$(cat "$STUB_DIR/command.pid")" || exit 3
        kill -TERM "$(cat "$STUB_DIR/inside.pid")"
        : >"$STUB_DIR/go"
        wait "$isolated"
        echo $? >"$STUB_DIR/rc"
        if kill -0 "$other" 2>/dev/null; then echo left alone; else echo signalled; fi \
          >"$STUB_DIR/other"
        """
        ns = in_pid_namespace(driver, self.env(
            WINE_ISOLATED=WINE_ISOLATED, WINEPREFIX=str(template), STUB_DIR=str(stubs),
            VX_WINESERVER=str(stubs / "wineserver")))
        self.addCleanup(lambda: ns.poll() is None and (ns.kill(), ns.wait()))
        self.assertEqual(ns.wait(timeout=DEADLINE), 0, "the command's pid could not be taken")
        self.assertEqual((stubs / "rc").read_text().strip(), "143")
        self.assertEqual((stubs / "other").read_text().strip(), "left alone")
        self.assert_nothing_left("wine-isolated stopped")


class SessionFolderTest(OwnedProcesses):
    """`session start DIR` takes only a new or empty folder or a session's own; `session stop`
    touches only a session's own."""

    def test_a_folder_of_someone_else_is_left_as_it_is(self):
        cache = self.tmp / "cache"
        stand_in_root(cache)
        env = self.env(VX_WIN32_ROOT_CACHE=str(cache))
        folders = {
            "a folder with files named as a session's": {
                "pid": "1\n", "inner": "mine", "stop": "mine", "root": "/", "holder.log": "mine",
                "pid-started": "mine"},
            "a folder with a file of another name": {"letter.txt": "mine"},
        }
        for name, files in folders.items():
            folder = self.tmp / name
            for what in ("start", "stop"):
                shutil.rmtree(folder, ignore_errors=True)
                folder.mkdir()
                for f, text in files.items():
                    (folder / f).write_text(text)
                with self.subTest(folder=name, command=what):
                    result = run([WIN32_ROOT, "session", what, str(folder)], env)
                    if what == "start":
                        self.assertNotEqual(result.returncode, 0)
                        self.assertIn("left as it is", result.stderr)
                        self.assertIn("mktemp -d", result.stderr)
                        self.assertEqual(result.stdout, "")
                    self.assertEqual({p.name: p.read_text() for p in folder.iterdir()}, files)
        a_file = self.tmp / "notes.txt"
        a_file.write_text("mine")
        result = run([WIN32_ROOT, "session", "start", str(a_file)], env)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not a folder", result.stderr)
        self.assertEqual(a_file.read_text(), "mine")
        self.assert_nothing_left("session start refused")


class TextsTest(TempCase):
    """The scripts say why they stop, with a remedy, and take no option for a folder."""

    def path_without(self, *names, stand_ins=None):
        """A PATH of one folder: the machine's programs except names, and stand_ins (name: text
        of a shell script)."""
        bin_ = Path(tempfile.mkdtemp(dir=self.tmp, prefix="bin."))
        for name, text in (stand_ins or {}).items():
            (bin_ / name).write_text(text)
            (bin_ / name).chmod(0o755)
        for d in os.environ["PATH"].split(":"):
            if not os.path.isdir(d):
                continue
            for name in os.listdir(d):
                if name not in names and not os.path.lexists(bin_ / name):
                    (bin_ / name).symlink_to(os.path.join(d, name))
        return str(bin_)

    def test_wine_prefix_says_why_and_leaves_no_half_prefix(self):
        target = self.tmp / "prefix"
        result = run([WINE_PREFIX, str(target)],
                     script_env(PATH=self.path_without("wine", "wineboot", "wineserver")))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("'wine", result.stderr)
        self.assertIn("missing", result.stderr)
        self.assertFalse(target.exists())
        ok = "#!/bin/sh\nexit 0\n"
        path = self.path_without(stand_ins={
            "wine": ok, "wineserver": ok,
            "wineboot": "#!/bin/sh\necho 'err: the registry cannot be made' >&2\nexit 3\n"})
        result = run([WINE_PREFIX, str(target)], script_env(PATH=path))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("wineboot (exit code 3)", result.stderr)
        self.assertIn("the registry cannot be made", result.stderr)
        self.assertFalse(target.exists(), "a folder holding only the mark is left")

    def test_options_are_no_folders(self):
        cache = self.tmp / "cache"
        stand_in_root(cache)
        work = self.tmp / "cwd"
        work.mkdir()
        env = script_env(VX_WIN32_ROOT_CACHE=str(cache))
        for cmd in ([WINE_PREFIX, "--version"], [WINE_PREFIX, "-h"],
                    [WIN32_ROOT, "prefix", "--help"], [WIN32_ROOT, "session", "stop", "--help"]):
            with self.subTest(cmd=cmd[1:]):
                result = subprocess.run(cmd, env=env, cwd=work, capture_output=True, text=True,
                                        stdin=subprocess.DEVNULL, timeout=60)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("usage", result.stderr)
                self.assertEqual(list(work.iterdir()), [])
        # A folder named like an option, after "--".
        result = subprocess.run([WIN32_ROOT, "prefix", "--", "--odd"], env=env, cwd=work,
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue((work / "--odd/system.reg").exists())

    @unittest.skipUnless(os.getuid() == 0, "only root makes an i386 root")
    def test_make_says_why_and_how(self):
        # Stopped before anything is fetched; a proxy that answers nothing stops a fetch anyway.
        env = dict(VX_WIN32_ROOT_CACHE=str(self.tmp / "cache"), http_proxy="http://127.0.0.1:9",
                   VX_WIN32_APT_DIR=str(self.tmp / "no-apt"))
        old_kernel = {"uname": "#!/bin/sh\necho 6.1.0-28-amd64\n"}
        cases = (
            ("an old kernel", self.path_without(stand_ins=old_kernel),
             ["bookworm-backports", "linux-image", "6.7"]),
            ("no file command", self.path_without("file"), ["'file' is missing"]),
            ("no archive", os.environ["PATH"], ["VX_WIN32_MIRROR", "VX_WIN32_APT_DIR"]),
        )
        for name, path, wanted in cases:
            with self.subTest(case=name):
                result = run([WIN32_ROOT, "make"], script_env(PATH=path, **env), timeout=60)
                self.assertNotEqual(result.returncode, 0)
                for w in wanted:
                    self.assertIn(w, result.stderr)
                self.assertNotIn("not static", result.stderr)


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


def main(module=None):
    """Runs the cases of MODULE (this one by default), or those named on the command line, and
    appends one verdict line per case to the file that --checks names."""
    module = module or sys.modules[__name__]
    # Run as a background job (scripts/test runs it so), this process and all it starts ignore
    # SIGINT; under nohup they ignore SIGHUP. A shell cannot trap a signal ignored when it
    # starts, so the scripts under test are run as a terminal's foreground job is, where Ctrl-C,
    # a hang-up and SIGTERM count.
    if signal.getsignal(signal.SIGINT) is signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    for ignored in (signal.SIGHUP, signal.SIGTERM):
        if signal.getsignal(ignored) is signal.SIG_IGN:
            signal.signal(ignored, signal.SIG_DFL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--checks", help="file to append one verdict line per case to")
    args, rest = parser.parse_known_args()
    loader = unittest.defaultTestLoader
    suite = (loader.loadTestsFromNames(rest, module) if rest
             else loader.loadTestsFromModule(module))
    result = unittest.TextTestRunner(verbosity=2, resultclass=VerdictResult).run(suite)
    if args.checks:
        with open(args.checks, "a", encoding="utf-8") as f:
            for line in result.verdicts():
                print(line, file=f)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

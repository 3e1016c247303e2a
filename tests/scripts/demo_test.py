#!/usr/bin/env python3
"""Tests of what scripts/demo leaves behind and of the reaper that ends a run's processes: the
reaper signals only a process that carries the run's mark when the signal goes out, and spares
only the processes named in its SPARE file; after a round trip that completed, the demo leaves
the centre and the Wine processes of its prefix running and ends the rest; after Ctrl-C,
SIGTERM, SIGHUP, SIGKILL or a failed step it leaves nothing running; and it refuses a prefix
whose Wine server it did not start.

The demo runs in a copy of the scripts (scripts_test.checkout) with stand-ins for cmake, Wine's
programs (`wine`, `wineserver`: the centre, the test tools, the stand-in host and the prefix's
server are copies of sleep whose names are Wine's, started as Wine starts them) and the
screenshot tools. Its display is a private Xvfb, named by VX_TEST_DISPLAY.

    tests/scripts/demo_test.py [--checks FILE]

With --checks, one line "PASS <case>", "FAIL <case>" or "SKIP <case>" per case is appended to
FILE, for scripts/test to count.
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import uuid

import scripts_test
from scripts_test import (DEADLINE, ENDINGS, LEFTOVER_DEADLINE, REPO, OwnedProcesses, TempCase,
                          run, wait_until)

sys.path.insert(0, str(REPO / "tests/e2e/support"))
import e2e_support  # noqa: E402

reaper_spec = importlib.util.spec_from_file_location("reaper", REPO / "scripts/lib/reaper.py")
reaper = importlib.util.module_from_spec(reaper_spec)
reaper_spec.loader.exec_module(reaper)


class ReaperTest(TempCase):
    """A number that the listing of marked processes holds is signalled only when the process
    that has it when the signal goes out carries the mark, and is not spared."""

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

    def test_spares_only_the_processes_named(self):
        spared, recycled, other = (self.sleeper(True) for _ in range(3))
        spare = self.tmp / "own/spare"
        spare.parent.mkdir()
        # The number of recycled with the start of a process that had the number before.
        spare.write_text(f"{spared.pid} {e2e_support.start_time(spared.pid)}\n"
                         f"{recycled.pid} {e2e_support.start_time(recycled.pid) - 1}\n"
                         f"{other.pid}\nnot a line\n")
        # Its owner ended already (this process is not its parent): it reaps at once.
        result = run(["/usr/bin/python3", str(REPO / "scripts/lib/reaper.py"), "1",
                      f"{self.mark}=1", str(spare)], dict(os.environ))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(self.ended(recycled))
        self.assertTrue(self.ended(other))
        self.assertIsNone(spared.poll(), "the spared process was signalled")
        self.assertFalse(spare.parent.exists(), "the spare file or its folder is left")


class WineServerTest(TempCase):
    """The Wine server of a prefix is the one in the folder named after the prefix, in the holder
    that the prefix names; not a server of a removed prefix whose inode number this one got."""

    def test_server_of_a_prefix(self):
        prefix = self.tmp / "prefix"
        prefix.mkdir()
        (prefix / "wineserver").write_text("wine-Ab12Cd")
        server = self.tmp / "server" / "wineserver64"
        server.parent.mkdir()
        shutil.copy(shutil.which("sleep"), server)
        folder = e2e_support.server_folder(prefix)[0]
        for holder, found in (("wine-Ab12Cd", True), ("wine-Old999", False)):
            with self.subTest(holder=holder):
                (self.tmp / holder / folder).mkdir(parents=True)
                p = subprocess.Popen([server, "3600"], cwd=self.tmp / holder / folder)
                try:
                    self.assertEqual(e2e_support.wine_server_of(str(prefix)),
                                     p.pid if found else None)
                finally:
                    p.kill()
                    p.wait()
        self.assertIsNone(e2e_support.wine_server_of(str(prefix)))


# Stand-in for Wine's `wine`: runs the build's programs as the demo's steps want them to answer.
# The prefix's server is started by the first program, in a session of its own and in the folder
# that Wine names after the prefix (in a holder that the prefix names), as Debian's Wine starts
# it; a Windows program is a process whose program file's name is Wine's loader's.
WINE = r'''#!/usr/bin/python3
import fcntl, os, subprocess, sys
d = os.environ["STUB_DIR"]
args = sys.argv[1:]
with open(d + "/wine.calls", "a") as f:
    f.write(" ".join(args) + "\n")
sys.path.insert(0, os.environ["STUB_SUPPORT"])
import e2e_support
with open(d + "/wineserver.lock", "w") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    pid = open(d + "/wineserver.pid").read() if os.path.exists(d + "/wineserver.pid") else ""
    if not pid or e2e_support.start_time(int(pid)) is None:
        prefix = os.environ["WINEPREFIX"]
        with open(os.path.join(prefix, "wineserver"), "w") as f:
            f.write("wine-stub")
        folder = os.path.join(d, "wine-stub", e2e_support.server_folder(prefix)[0])
        os.makedirs(folder, exist_ok=True)
        server = subprocess.Popen([d + "/winebin/wineserver64", "3600"], cwd=folder,
                                  start_new_session=True, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        open(d + "/wineserver.pid", "w").write(str(server.pid))
program = os.path.basename(args[0])
rest = args[1:]


def windows_program(name):
    open(d + "/" + name + ".pid", "w").write(str(os.getpid()))
    os.execv(d + "/winebin/wine64-preloader", [name, "3600"])


def answer(**values):
    print("\n".join("%s=%s" % kv for kv in values.items()))


if program == "Orvantis.exe":
    windows_program("centre")
elif program == "Brellvox.exe":
    open(rest[0], "w").write("client\ndblclk 10 10\n")
    windows_program("host")
elif program == "centre_driver.exe" and rest[0] == "wait-window":
    window = os.environ.get("STUB_WINDOW", "ok")
    if window == "block":  # the centre never shows its window, the driver waits on
        open(d + "/window.waiting", "w").close()
        windows_program("driver")
    sys.exit(0 if window == "ok" else 1)
elif program == "centre_driver.exe" and rest[0] == "dump":
    answer(**{"text.txtPr_ID": "600000.SH", "text.Label15": "日线",
              "text.msg10": "原点保存成功！", "text.lbl_ZeroPoint_DT": "260102.1015"})
elif program == "centre_driver.exe" and rest[0] == "picker":
    answer(picked="2026-01-02 10:15")
elif program == "roundtrip_driver.exe":
    answer(value="260102.1015")
elif program == "vorlix_host.exe" and rest[2] == "TWLIST_15new":
    answer(**{"return": "1", "results": "1,2,3,4,5"})
elif program == "vorlix_host.exe" and rest[2] == "getZeroP":
    answer(**{"return": "1", "results": "0,260102,1015,0"})
elif program == "reg":
    for name, value in (("RunID", "7"), ("Pr_ID_Port", "5000"), ("ServiceStatus", "1")):
        print("    %s    REG_SZ    %s" % (name, value))
'''

# Stand-in for `wineserver`: -k ends the prefix's server and every program of the prefix.
WINESERVER = r'''#!/usr/bin/python3
import os, signal, sys
with open(os.environ["STUB_DIR"] + "/wineserver.calls", "a") as f:
    f.write("%s %s\n" % (os.environ.get("WINEPREFIX", ""), " ".join(sys.argv[1:])))
if sys.argv[1:2] == ["-k"]:
    mine = ("WINEPREFIX=" + os.environ["WINEPREFIX"]).encode()
    for name in os.listdir("/proc"):
        try:
            if name.isdigit() and mine in open("/proc/%s/environ" % name, "rb").read().split(b"\0"):
                os.kill(int(name), signal.SIGKILL)
        except OSError:
            pass
'''

PROGRAMS = ("control_centre/win32/Orvantis.exe", "formula_library/VORLIX.dll",
            "tests/e2e/centre/centre_driver.exe", "tests/e2e/roundtrip/roundtrip_driver.exe",
            "tests/e2e/library/vorlix_host.exe", "tests/e2e/centre/Brellvox.exe")


class DemoTest(OwnedProcesses):
    """scripts/demo on a display leaves the centre open only after a round trip that completed,
    and then only the centre and the Wine processes of its prefix; it ends everything else, and
    everything on Ctrl-C, SIGTERM, SIGHUP or a failed step; it refuses a prefix whose Wine server
    it did not start."""

    @classmethod
    def setUpClass(cls):
        saved = os.environ.pop("VX_TEST_DISPLAY", None)
        cls.xvfb, cls.display = e2e_support.own_display()
        if saved is not None:
            os.environ["VX_TEST_DISPLAY"] = saved

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.kill()
        cls.xvfb.wait()

    def setUp(self):
        super().setUp()
        self.co, self.stubs = scripts_test.checkout(self.tmp)
        for name, text in (("wine", WINE), ("wineserver", WINESERVER),
                           ("xdotool", "#!/bin/sh\nexit 1\n"),
                           ("import", '#!/bin/sh\nfor a; do :; done; : >"$a"\n')):
            (self.stubs / name).write_text(text)
            (self.stubs / name).chmod(0o755)
        (self.stubs / "winebin").mkdir()
        for name in ("wineserver64", "wine64-preloader"):
            shutil.copy(shutil.which("sleep"), self.stubs / "winebin" / name)
        self.build = self.tmp / "build"
        for program in PROGRAMS + ("build.ninja",):
            (self.build / program).parent.mkdir(parents=True, exist_ok=True)
            (self.build / program).write_text("")
        (self.build / "generated").mkdir()
        (self.build / "generated/vx_registry_key.txt").write_text(r"HKCU\Software\VxTest")
        self.prefix = self.tmp / "prefix"
        self.prefix.mkdir()
        (self.prefix / "system.reg").write_text("")
        self.tmpdir = self.tmp / "tmpdir"
        self.tmpdir.mkdir()


    def start_demo(self, display=True, **extra):
        """scripts/demo of the checkout, in a process group of its own, as a shell's job."""
        env = self.env(PATH=f"{self.stubs}:{os.environ['PATH']}", STUB_DIR=str(self.stubs),
                       STUB_SUPPORT=str(self.co / "tests/e2e/support"),
                       VX_DEMO_BUILD=str(self.build), VX_DEMO_PREFIX=str(self.prefix),
                       TMPDIR=str(self.tmpdir), **extra)
        if display:
            env["VX_TEST_DISPLAY"] = self.display
        self.log = self.tmp / "demo.log"
        out = open(self.log, "w")
        self.addCleanup(out.close)
        demo = subprocess.Popen([str(self.co / "scripts/demo")], env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=out, start_new_session=True)
        self.addCleanup(lambda: demo.poll() is None and (demo.kill(), demo.wait()))
        return demo

    def finish(self, demo):
        """The demo's exit code once it has ended, and what it wrote."""
        code = demo.wait(timeout=120)
        return code, self.log.read_text()

    def test_demo_ended_or_failed_leaves_nothing_running(self):
        waiting = self.stubs / "window.waiting"
        endings = [(name, send, "block") for name, send in ENDINGS] + [("a failed step", None,
                                                                          "fail")]
        for name, send, window in endings:
            with self.subTest(ending=name):
                waiting.unlink(missing_ok=True)
                demo = self.start_demo(STUB_WINDOW=window)
                if send:
                    # The centre runs, and the demo waits for its window.
                    wait_until(lambda: waiting.exists() or demo.poll() is not None,
                               "the demo waits for the window")
                    self.assertTrue(waiting.exists(), self.log.read_text())
                    send(demo)
                try:
                    code, out = self.finish(demo)
                    self.assertNotEqual(code, 0, out)
                    self.assertNotIn("Round trip complete", out)
                    self.assert_nothing_left(f"{name} to scripts/demo")
                    self.assertEqual(list(self.tmpdir.glob("vx-demo-keep.*")), [])
                finally:
                    self.kill_leftovers()  # none for the next ending

    def test_completed_demo_leaves_only_the_centre_and_its_wine_server(self):
        code, out = self.finish(self.start_demo(STUB_WINDOW="ok"))
        self.assertEqual(code, 0, out)
        self.assertIn("Round trip complete.", out)
        kept = {int((self.stubs / f"{name}.pid").read_text()) for name in ("centre", "wineserver")}
        try:
            wait_until(lambda: set(self.leftovers()) == kept,
                       "only the centre and its Wine server run", LEFTOVER_DEADLINE)
        except AssertionError:
            raise AssertionError(f"running: {self.leftovers()}, kept should be {kept}")
        self.assertEqual(list(self.tmpdir.glob("vx-demo-keep.*")), [])

    def test_demo_refuses_a_prefix_whose_wine_server_runs(self):
        # Wine programs of the user's run in the prefix: its server (in the folder that Wine
        # names after the prefix, in a folder that the prefix names) and a program. Without a
        # display, the demo would close the centre and end the prefix's server at its end.
        (self.prefix / "wineserver").write_text("wine-ofUser")
        folder = self.tmp / "wine-ofUser" / e2e_support.server_folder(self.prefix)[0]
        folder.mkdir(parents=True)
        user = scripts_test.script_env(WINEPREFIX=str(self.prefix))
        theirs = [subprocess.Popen([self.stubs / "winebin" / name, "3600"], cwd=folder, env=user)
                  for name in ("wineserver64", "wine64-preloader")]
        for p in theirs:
            self.addCleanup(lambda p=p: (p.kill(), p.wait()))
        code, out = self.finish(self.start_demo(display=False, STUB_WINDOW="ok"))
        self.assertTrue(all(p.poll() is None for p in theirs), "the user's Wine programs ended")
        calls = self.stubs / "wineserver.calls"
        self.assertFalse(calls.exists() and "-k" in calls.read_text(), calls)
        self.assertNotEqual(code, 0, out)
        self.assertIn(f"is in use: its Wine server (pid {theirs[0].pid}) runs already", out)
        self.assertIn("choose another prefix", out)
        self.assertNotIn("Round trip complete", out)
        self.assert_nothing_left("scripts/demo refused")


if __name__ == "__main__":
    sys.exit(scripts_test.main(sys.modules[__name__]))

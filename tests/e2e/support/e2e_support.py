"""What the end-to-end scripts of the control centre share: a Wine runner over one prefix, an X
display of the test's own, waits on conditions up to a deadline, the centre's published registry
values, stopping a started program and a screenshot of the window; the work folder of a
driver, and its end on a signal."""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SSL_FILES = ("libssl-3-x64.dll", "libcrypto-3-x64.dll")


def registry_key():
    """The programs' registry key, which the build gives the tests in VX_REGISTRY_KEY
    (cmake/VxTesting.cmake; scripts/demo reads it from the build folder)."""
    key = os.environ.get("VX_REGISTRY_KEY")
    if not key:
        sys.exit("VX_REGISTRY_KEY is not set: run this test through ctest or scripts/demo")
    return key


class Wine:
    def __init__(self, prefix, display):
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=prefix, WINEDEBUG="-all", DISPLAY=display,
                        WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d")
        self.prefix = prefix

    def run(self, args, cwd=None, timeout=60):
        # Output goes through a file, not a pipe: a wineserver started by this call would hold a
        # pipe open long after the program ended.
        with tempfile.TemporaryFile() as out:
            p = subprocess.run(["timeout", "--kill-after=5", str(timeout), "wine"] +
                               [str(x) for x in args], cwd=cwd, env=self.env, stdout=out,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            out.seek(0)
            return p.returncode, out.read().decode("utf-8", "replace")

    def query(self, args, timeout=30):
        """Runs a test tool that prints "key=value" lines; returns (exit code, those values)."""
        rc, out = self.run(args, timeout=timeout)
        values = {}
        for line in out.splitlines():
            if "=" in line:
                k, v = line.split("=", 1)
                values[k] = v.rstrip("\r")
        return rc, values

    def start(self, args, cwd=None, timeout=400):
        """Starts a program in a session of its own, ended after timeout seconds (None: a program
        left running for the user, not bounded in time)."""
        limit = ["timeout", "--kill-after=5", str(timeout)] if timeout else []
        return subprocess.Popen(limit + ["wine"] + [str(x) for x in args],
                                cwd=cwd, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                start_new_session=True)

    def kill_server(self):
        subprocess.run(["timeout", "30", "wineserver", "-k"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def registry(self):
        rc, out = self.run(["reg", "query", registry_key()], timeout=30)
        values = {}
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1] == "REG_SZ":
                values[parts[0]] = parts[2] if len(parts) > 2 else ""
        return values


def server_folder(prefix):
    """The names of the folder in which the Wine server of prefix runs and of the folder that
    holds it: Wine names the first after the prefix's device and inode numbers; the second is
    /tmp/.wine-UID, or, with Debian's Wine, a folder of the server's own under the temporary
    folder, whose name it writes into the prefix's file "wineserver"."""
    st = os.stat(prefix)
    try:
        with open(os.path.join(prefix, "wineserver")) as f:
            holder = os.path.basename(f.read().strip())
    except OSError:
        holder = ".wine-%d" % os.getuid()
    return "server-%x-%x" % (st.st_dev, st.st_ino), holder


def _processes():
    for name in os.listdir("/proc"):
        if name.isdigit() and int(name) != os.getpid():
            yield int(name)


def _link(pid, what):
    try:
        return os.readlink("/proc/%d/%s" % (pid, what))
    except OSError:
        return ""


def start_time(pid):
    """Field 22 of /proc/PID/stat: when the process started (with its number, it names one
    process, never one that took the number later); None when it has ended."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            fields = f.read().rpartition(b")")[2].split()
    except OSError:
        return None
    return int(fields[19]) if len(fields) > 19 and fields[0] != b"Z" else None


def wine_server_of(prefix):
    """The pid of the Wine server that runs for prefix (it works in the folder that
    server_folder names), or None."""
    try:
        folder, holder = server_folder(prefix)
    except OSError:
        return None
    for pid in _processes():
        cwd = _link(pid, "cwd")
        if (os.path.basename(_link(pid, "exe")).startswith("wineserver") and
                os.path.basename(cwd) == folder and
                os.path.basename(os.path.dirname(cwd)) == holder and start_time(pid) is not None):
            return pid
    return None


def wine_processes(prefix):
    """{pid: start_time} of the processes of Wine that run for prefix: its server and its
    programs (Windows programs run in Wine's loader, whose name begins with "wine"; their
    environment names the prefix)."""
    real = os.path.realpath(prefix)
    found = {}
    server = wine_server_of(prefix)
    if server:
        found[server] = start_time(server)
    for pid in _processes():
        if not os.path.basename(_link(pid, "exe")).startswith("wine"):
            continue
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        named = [v[len(b"WINEPREFIX="):] for v in env if v.startswith(b"WINEPREFIX=")]
        if named and os.path.realpath(os.fsdecode(named[0])) == real:
            start = start_time(pid)
            if start is not None:
                found[pid] = start
    return found


def own_display():
    """The display to use: the one VX_TEST_DISPLAY names (asked for by name, e.g. ":0"), else a
    private Xvfb on a display number that it picks itself, ready when this returns, and ended
    with this process however it ends. Returns (the Xvfb process or None, the display)."""
    asked = os.environ.get("VX_TEST_DISPLAY", "")
    if asked:
        return None, asked
    ready, ready_w = os.pipe()
    cmd = ["Xvfb", "-displayfd", str(ready_w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"]
    if shutil.which("setpriv"):
        cmd = ["setpriv", "--pdeathsig", "KILL"] + cmd
    xvfb = subprocess.Popen(cmd, pass_fds=(ready_w,), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(ready_w)
    number = b""
    end = time.monotonic() + 30
    while not number.endswith(b"\n") and time.monotonic() < end:
        if not select.select([ready], [], [], max(0.0, end - time.monotonic()))[0]:
            break
        chunk = os.read(ready, 16)
        if not chunk:
            break
        number += chunk
    os.close(ready)
    if not number.strip().isdigit():
        print("Xvfb did not start within 30 s", flush=True)
        return xvfb, ":0.invalid"
    return xvfb, ":" + number.strip().decode()


WORK_MARK = ".vx-e2e-work"


def fresh_work(path):
    """Makes path an empty work folder of this driver's (its mark inside). An old one is
    replaced only when a driver made it (the mark) or it is empty; anything else there is left
    as it is and the driver ends with exit code 2."""
    if os.path.islink(path) or (os.path.exists(path) and not os.path.isdir(path)):
        sys.exit("work folder %s is not a folder: left as it is" % path)
    if os.path.isdir(path):
        try:
            entries = os.listdir(path)
        except OSError as e:
            sys.exit("work folder %s cannot be read (%s): left as it is" % (path, e))
        if entries and WORK_MARK not in entries:
            sys.exit("work folder %s holds files that no test driver made: left as it is; "
                     "give another --work folder, or empty it" % path)
        shutil.rmtree(path)
    os.makedirs(path)
    open(os.path.join(path, WORK_MARK), "w").close()


def end_on_signals():
    """SIGTERM and SIGHUP end the driver as Ctrl-C does: through its cleanup (finally)."""
    def end(signum, frame):
        sys.exit(128 + signum)
    for s in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, end)


def wait_for(fn, seconds=15, interval=0.1):
    """Calls fn until it returns a true value or the time is up; returns the last value."""
    end = time.time() + seconds
    value = fn()
    while not value and time.time() < end:
        time.sleep(interval)
        value = fn()
    return value


def published(wine, names=("RunID", "UDP_Port", "Pr_ID_Port", "ServiceStatus"), other_than=None):
    """Waits until the centre has published its registry values (and a RunID other than
    other_than); returns the values read last."""
    last = {}

    def ready():
        last.clear()
        last.update(wine.registry())
        return (all(last.get(n, "").isdigit() for n in names) and
                (other_than is None or last.get("RunID") != other_than))
    wait_for(ready, 30, 0.3)
    return dict(last)


def wait_exit(proc, seconds):
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


def stop(proc):
    if proc and proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(timeout=10)


def screenshot(display, path, title="Orvantis"):
    """Saves a picture of the centre's window (the whole screen when it cannot be found)."""
    env = dict(os.environ, DISPLAY=display)
    found = subprocess.run(["timeout", "10", "xdotool", "search", "--onlyvisible", "--name",
                            "^" + title], env=env, capture_output=True, text=True)
    ids = found.stdout.split()
    target = ids[-1] if found.returncode == 0 and ids else "root"
    subprocess.run(["timeout", "30", "import", "-display", display, "-window", target, path],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.exists(path)

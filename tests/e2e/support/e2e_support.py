"""What the end-to-end scripts of the control centre share: a Wine runner over one prefix, an X
display of the test's own, waits on conditions up to a deadline, the centre's published registry
values, stopping a started program and a screenshot of the window."""

import os
import signal
import subprocess
import tempfile
import time

KEY = os.environ["VX_REGISTRY_KEY"]  # the programs' registry key, from the build (VxTesting.cmake)
SSL_FILES = ("libssl-3-x64.dll", "libcrypto-3-x64.dll")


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
        return subprocess.Popen(["timeout", "--kill-after=5", str(timeout), "wine"] +
                                [str(x) for x in args],
                                cwd=cwd, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                start_new_session=True)

    def kill_server(self):
        subprocess.run(["timeout", "30", "wineserver", "-k"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def registry(self):
        rc, out = self.run(["reg", "query", KEY], timeout=30)
        values = {}
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1] == "REG_SZ":
                values[parts[0]] = parts[2] if len(parts) > 2 else ""
        return values


def own_display(first, last):
    """The display to use: $DISPLAY when set, else a fresh Xvfb on the first free number in
    [first, last). Returns (the Xvfb process or None, the display)."""
    display = os.environ.get("DISPLAY", "")
    if display:
        return None, display
    for n in range(first, last):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n):
            break
    xvfb = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24", "-nolisten",
                             "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % n) or xvfb.poll() is not None,
                    30):
        print("Xvfb :%d did not open its socket within 30 s" % n, flush=True)
    return xvfb, ":%d" % n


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

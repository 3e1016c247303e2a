#!/usr/bin/python3
"""The control centre's listener and editing through the real programs under Wine, and the
round trip of one request between the real VORLIX.dll and the real Orvantis.exe.

Test mode (default) plays every check and ends with exit code 0 only when all passed:
  - a "VorlixDLL" datagram fills the instrument, period, zero point and shift labels;
  - the zero-point save writes vorlix_15.dat and double-clicks the stand-in host once;
  - the shift save writes vorlix_15_shift.dat under the shift key with the received suffix;
  - the day-cut save writes both INI files; the delete asks, and removes on Yes only;
  - the round trip: TWLIST_15new for 600000.SH on daily bars reaches the centre, a zero point
    saved in the window is what the next getZeroP returns, and with the centre closed the next
    TWLIST_15new fills -66.0;
  - a taken Pr_ID_Port ends the centre with its message and exit code 1, UDP_Port removed from
    the registry and from OrvantisCFG.ini.

Demo mode (--demo) plays the round trip only, step by step, saves a screenshot of the window, and
closes the centre, or leaves it running when --keep-open is given and the round trip completed.
Then the centre and the Wine processes of its prefix are named in the file VX_KEEP_OPEN_FILE
(when set; "PID START" a line, START from /proc/PID/stat) for scripts/lib/reaper.py to spare;
a run that failed or was ended (Ctrl-C, SIGTERM, SIGHUP) ends everything it started.

The window is driven as a user drives it, through tests/e2e/centre/centre_driver: real clicks at
a control's visible centre (tabs by their headers, buttons, the message box's buttons), typed
text for the edits and keys for the pickers. Every wait polls a condition up to a deadline; every
Wine process runs under a time limit (but the centre left running); the prefix's wineserver is
ended at the end (unless the centre is left running). A prefix given with --prefix whose Wine
server runs already (someone's Wine programs run there) is refused: ending that server at the
end would end them.
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from e2e_support import (SSL_FILES, Wine, end_on_signals, fresh_work, own_display,  # noqa: E402
                         published, screenshot, stop, wait_exit, wait_for, wine_processes,
                         wine_server_of)

CODE = "600000.SH"
DAILY = 8  # the host's data type of daily bars

failures = []
demo = False


def check(name, ok, detail=""):
    if demo:
        print(("   ok: " if ok else "   FAILED: ") + name + ("" if ok else "  -- " + str(detail)),
              flush=True)
    else:
        print(("PASS " if ok else "FAIL ") + name + ("" if ok else "  -- " + str(detail)),
              flush=True)
    if not ok:
        failures.append(name)
    return ok


def step(text):
    if demo:
        print("\n== " + text, flush=True)


def say(text):
    if demo:
        print("   " + text, flush=True)


class Setup:
    def __init__(self, a, display):
        self.a = a
        work = a.work
        if a.prefix:
            prefix = a.prefix
        elif os.environ.get("VX_WINE_ISOLATED") and os.environ.get("WINEPREFIX"):
            prefix = os.environ["WINEPREFIX"]  # its own, from scripts/wine-isolated
        else:
            prefix = os.path.join(work, "prefix")
            say("making a fresh Wine prefix (about a minute the first time)")
            subprocess.run([os.path.join(a.repo, "scripts", "wine-prefix"), prefix], timeout=300,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wine = Wine(prefix, display)
        # The centre and the library in one folder, as installed: both use its "vorlixDB".
        self.app = os.path.join(work, "app")
        os.makedirs(self.app)
        self.exe = os.path.join(self.app, "Orvantis.exe")
        shutil.copy(a.orvantis, self.exe)
        shutil.copy(a.dll, os.path.join(self.app, "VORLIX.dll"))
        for f in SSL_FILES:
            open(os.path.join(self.app, f), "w").close()
        self.data = os.path.join(self.app, "vorlixDB")
        self.hostdir = os.path.join(work, "host")
        os.makedirs(self.hostdir)
        shutil.copy(a.host, os.path.join(self.hostdir, "Brellvox.exe"))
        self.tools = os.path.join(work, "tools")
        os.makedirs(self.tools)
        for src in (a.driver, a.rdriver, a.vhost):
            shutil.copy(src, self.tools)
        self.driver_exe = os.path.join(self.tools, os.path.basename(a.driver))
        self.rdriver_exe = os.path.join(self.tools, os.path.basename(a.rdriver))
        self.vhost_exe = os.path.join(self.tools, os.path.basename(a.vhost))
        self.app_win = "Z:" + self.app.replace("/", "\\")
        self.centre = None
        self.host = None
        self.host_log = os.path.join(work, "host.log")

    def driver(self, *args, timeout=120):
        return self.wine.query([self.driver_exe] + list(args), timeout=timeout)

    def rdriver(self, *args, timeout=30):
        return self.wine.query([self.rdriver_exe] + list(args), timeout=timeout)

    def library(self, *args, timeout=60):
        """One command of the library's test host, with the DLL loaded from the app folder."""
        return self.wine.query([self.vhost_exe, self.app_win] + list(args), timeout=timeout)

    def dump(self):
        return self.driver("dump")[1]

    def label(self, name):
        return self.dump().get("text." + name)

    def dat(self, file, section, key):
        rc, v = self.rdriver("dat", self.app_win + "\\vorlixDB\\" + file, section, key)
        return v.get("value")

    def read(self, file):
        path = os.path.join(self.data, file)
        if not os.path.exists(path):
            return None
        return open(path, "rb").read().decode("utf-8", "replace").replace("\r\n", "\n")

    def start_centre(self, keep=False):
        # A centre left running for the user is not bounded in time (a time limit around it
        # would end it as it ends).
        self.centre = self.wine.start([self.exe], cwd=self.app, timeout=None if keep else 900)
        rc, _ = self.driver("wait-window", 30000, timeout=60)
        published(self.wine, ("RunID", "Pr_ID_Port"))
        return rc == 0

    def close_centre(self):
        self.driver("close")
        code = wait_exit(self.centre, 30)
        stop(self.centre)
        self.centre = None
        return code

    def start_host(self):
        if os.path.exists(self.host_log):
            os.remove(self.host_log)
        self.host = self.wine.start([os.path.join(self.hostdir, "Brellvox.exe"), self.host_log,
                                     20, 20, 300, 220], cwd=self.hostdir, timeout=900)
        return wait_for(lambda: os.path.exists(self.host_log) and
                        open(self.host_log).read().startswith("client"), 20)

    def user(self, *args):
        """One step of the user in the window; checks that the driver could do it."""
        rc, v = self.driver(*args)
        check("user: " + " ".join(str(x) for x in args), rc == 0 and v.get("hit", "ok") == "ok",
              (rc, v))
        return v

    def double_clicks_settled(self, n):
        """The host's double clicks once there are n of them (or the time is up)."""
        wait_for(lambda: len(self.host_double_clicks()) >= n, 10)
        return self.host_double_clicks()

    def host_double_clicks(self):
        if not os.path.exists(self.host_log):
            return []
        return [l for l in open(self.host_log).read().splitlines()[1:] if l.startswith("dblclk")]

    def registry(self):
        return self.wine.registry()

    def send(self, port, text):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.sendto(text.encode(), ("127.0.0.1", port))
        s.close()

    def screenshot(self, path):
        return screenshot(self.wine.env["DISPLAY"], path)


def day_cut_shown(s, port, run_id, zero_point, rate_switch, names):
    """Sends the day-cut datagram for CODE, then checks (under the two names) that the tab shows
    the zero point, and the rate and price switch as the pair rate_switch."""
    s.send(port, "%s:DayCutSorvane:Pr_ID=%s" % (run_id, CODE))
    check(names[0], wait_for(lambda: s.label("lblZeroPoint1") == zero_point), s.dump())
    d = s.dump()
    check(names[1],
          (d.get("text.lbldayCut_Rate"), d.get("text.lblShowPrice_SW")) == rate_switch, d)


def editing_checks(s):
    """The centre alone: datagrams sent from here, the saves and the delete in the window."""
    # Stored values to show, written by the real library's setters into the shared folder.
    rc, v = s.library("call", "setZeroP", CODE, DAILY, "--p1", 250314, "--p2", 930)
    check("library stores a zero point", v.get("return") == "1", v)
    rc, v = s.library("call", "setZeroP_shift", CODE, DAILY, "--p1", -2)
    check("library stores a shift", v.get("return") == "1", v)

    if not check("centre window appears", s.start_centre()):
        return
    reg = s.registry()
    run_id, port = reg.get("RunID", ""), int(reg.get("Pr_ID_Port", "0"))

    # ---- second tab: a datagram fills the labels ------------------------------------------
    rc, _ = s.driver("tab", 1)
    check("second tab shown", rc == 0)
    s.send(port, "%s:VorlixDLL:Pr_ID=%s_6\r\n" % (run_id, CODE))
    d = wait_for(lambda: (lambda d: d if d.get("text.Label15") else None)(s.dump()), 10) or {}
    check("datagram: instrument", d.get("text.txtPr_ID") == CODE, d.get("text.txtPr_ID"))
    check("datagram: period", d.get("text.Label15") == "日线", d.get("text.Label15"))
    check("datagram: stored zero point", d.get("text.lbl_ZeroPoint_DT") == "250314.930",
          d.get("text.lbl_ZeroPoint_DT"))
    check("datagram: stored shift", d.get("text.lblShift") == "-2", d.get("text.lblShift"))
    s.send(port, "1:VorlixDLL:Pr_ID=000001.SZ_6\r\n")  # another run: ignored
    s.send(port, "%s:DayCutSorvane:Pr_ID=000001.SZ" % run_id)  # the other tab: ignored
    # Nothing must change: watch for the change for a while, and fail as soon as it shows.
    changed = wait_for(lambda: s.label("txtPr_ID") != CODE, 2)
    check("datagrams of another run or tab ignored", not changed, s.label("txtPr_ID"))

    # ---- zero-point save ---------------------------------------------------------------------
    check("stand-in host up", s.start_host())
    s.user("picker", "zpDateTime_dll", 2005, 3, 2, 7, 4)
    s.user("click", "btnZeroPointSave")
    check("zero point saved: message",
          wait_for(lambda: s.label("msg10") == "原点保存成功！"), s.label("msg10"))
    check("vorlix_15.dat holds the eleven-character zero point",
          s.dat("vorlix_15.dat", "BaseAngleTime", CODE) == "050302.0704",
          s.dat("vorlix_15.dat", "BaseAngleTime", CODE))
    check("host double-clicked once", len(s.double_clicks_settled(1)) == 1, s.host_double_clicks())

    # ---- shift save under the received suffix -------------------------------------------------
    s.user("type", "txtShift", "-5")
    s.user("click", "btnZP_shift_Save")
    check("shift saved: message",
          wait_for(lambda: s.label("msg10") == "原点偏移 保存成功！"), s.label("msg10"))
    check("vorlix_15_shift.dat holds the shift under 600000_6.SH",
          s.dat("vorlix_15_shift.dat", "zeroPointShift", "600000_6.SH") == "-5",
          s.dat("vorlix_15_shift.dat", "zeroPointShift", "600000_6.SH"))
    rc, v = s.library("call", "getZeroP_shift", CODE, DAILY)
    check("library reads the centre's shift", v.get("results", "").startswith("0,-5"), v)
    check("host double-clicked once more", len(s.double_clicks_settled(2)) == 2,
          s.host_double_clicks())

    # ---- day-cut tab: save, show, delete ------------------------------------------------------
    s.user("tab", 0)
    day_cut_shown(s, port, run_id, "原点未设置", ("0", "OFF"),
                  ("day-cut datagram with nothing stored", "nothing stored: rate 0 and OFF"))
    # The sync switch clicked off: datagrams are dropped as they arrive; clicked on: shown again.
    s.user("click", "listenUDP")
    check("sync switch unchecked by a click",
          wait_for(lambda: s.dump().get("checked.listenUDP") == "0", 5))
    s.send(port, "%s:DayCutSorvane:Pr_ID=000001.SZ" % run_id)
    changed = wait_for(lambda: s.label("txtPr_ID") != CODE, 2)
    check("unchecked: a datagram is dropped", not changed, s.label("txtPr_ID"))
    s.user("click", "listenUDP")
    check("sync switch checked again by a click",
          wait_for(lambda: s.dump().get("checked.listenUDP") == "1", 5))
    s.send(port, "%s:DayCutSorvane:Pr_ID=000001.SZ" % run_id)
    check("checked again: the next datagram is shown",
          wait_for(lambda: s.label("txtPr_ID") == "000001.SZ"), s.label("txtPr_ID"))
    s.send(port, "%s:DayCutSorvane:Pr_ID=%s" % (run_id, CODE))
    wait_for(lambda: s.label("txtPr_ID") == CODE)

    # The price switch released by a click: its caption follows.
    s.user("click", "showPrice_SW")
    check("price switch released by a click reads OFF",
          wait_for(lambda: (s.dump().get("checked.showPrice_SW"), s.label("showPrice_SW")) ==
                   ("0", "OFF"), 5), s.label("showPrice_SW"))
    s.user("type", "dayCut_Rate", "0.01")
    s.user("picker", "zeroPoint1", 2025, 3, 14, 0, 0)
    s.user("click", "upDateDAY_SorvaneP")
    check("day-cut saved: message",
          wait_for(lambda: s.label("showMsgline") == CODE + " 数据保存成功！"),
          s.label("showMsgline"))
    cd, rate = s.read("vorlix_cd.ini") or "", s.read("vorlix_cd_rate.ini") or ""
    check("vorlix_cd.ini", "[DayCutSorvane]" in cd and CODE + "=250314\n" in cd, cd)
    check("vorlix_cd_rate.ini", "[DayCutSorvane]" in rate and
          CODE + "=0.01,OFF,1.1,0.9\n" in rate, rate)
    day_cut_shown(s, port, run_id, "25/03/14", ("0.01", "OFF"),
                  ("day-cut datagram shows the saved values", "saved rate and switch shown"))

    s.user("click", "DelOnDAYSorvane")
    rc, box = s.driver("dialog", 10000, timeout=30)
    check("delete asks", (box.get("caption"), box.get("text")) ==
          ("Warning!!!", "你想删除这条记录？ " + CODE), box)
    s.user("answer", "no")
    check("No keeps the entries", CODE + "=" in (s.read("vorlix_cd.ini") or "") and
          s.label("txtPr_ID") == CODE)
    s.user("click", "DelOnDAYSorvane")
    rc, box = s.driver("dialog", 10000, timeout=30)
    s.user("answer", "yes")
    check("Yes removes the entries from both files",
          wait_for(lambda: CODE not in (s.read("vorlix_cd.ini") or CODE) and
                   CODE not in (s.read("vorlix_cd_rate.ini") or CODE)),
          (s.read("vorlix_cd.ini"), s.read("vorlix_cd_rate.ini")))
    check("Yes empties the code", s.label("txtPr_ID") == "", s.label("txtPr_ID"))

    check("centre closes with exit code 0", s.close_centre() == 0)
    stop(s.host)
    s.host = None


def round_trip(s, artifacts, keep_open):
    """The road of one request, between the real library (in its test host) and the centre."""
    step("Start the control centre Orvantis.exe")
    if not check("window appears", s.start_centre(keep_open)):
        return
    reg = s.registry()
    say("published RunID %s, listening on 127.0.0.1:%s" % (reg.get("RunID"), reg.get("Pr_ID_Port")))
    check("heartbeat published", reg.get("ServiceStatus", "").isdigit(), reg)
    step("Show the tab \"VorlixDLL\" (zero point and shift)")
    rc, _ = s.driver("tab", 1)
    check("tab shown", rc == 0)
    s.start_host()

    step("The host calculates: TWLIST_15new for %s on daily bars" % CODE)
    rc, v = s.library("call", "TWLIST_15new", CODE, DAILY, "--bars", 5)
    say("TWLIST_15new returned %s, results %s" % (v.get("return"), v.get("results")))
    check("TWLIST_15new returns 1", v.get("return") == "1", v)
    step("The centre shows the instrument the library reported")
    d = wait_for(lambda: (lambda d: d if d.get("text.txtPr_ID") == CODE else None)(s.dump()), 10)
    d = d or s.dump()
    say("instrument %s, period %s, stored zero point %s" % (
        d.get("text.txtPr_ID"), d.get("text.Label15"), d.get("text.lbl_ZeroPoint_DT")))
    check("centre shows " + CODE, d.get("text.txtPr_ID") == CODE, d.get("text.txtPr_ID"))
    check("centre shows 日线", d.get("text.Label15") == "日线", d.get("text.Label15"))

    step("The user picks 2026-01-02 10:15 with the keys and clicks 保存原点")
    v = s.user("picker", "zpDateTime_dll", 2026, 1, 2, 10, 15)
    say("the picker shows %s" % v.get("picked"))
    s.user("click", "btnZeroPointSave")
    check("centre says 原点保存成功！",
          wait_for(lambda: s.label("msg10") == "原点保存成功！"), s.label("msg10"))
    say("vorlix_15.dat now holds %s = %s" % (CODE, s.dat("vorlix_15.dat", "BaseAngleTime", CODE)))
    check("the host's chart was double-clicked", len(s.double_clicks_settled(1)) == 1,
          s.host_double_clicks())

    step("The host recalculates: getZeroP for %s" % CODE)
    rc, v = s.library("call", "getZeroP", CODE, DAILY)
    say("getZeroP returned %s, results %s" % (v.get("return"), v.get("results")))
    check("getZeroP returns the saved zero point 260102 / 1015",
          v.get("return") == "1" and v.get("results", "").startswith("0,260102,1015"), v)
    rc, v = s.library("call", "TWLIST_15new", CODE, DAILY, "--bars", 5)
    check("the centre now shows the new stored zero point",
          wait_for(lambda: s.label("lbl_ZeroPoint_DT") == "260102.1015"),
          s.label("lbl_ZeroPoint_DT"))
    say("the centre's stored value reads %s" % s.label("lbl_ZeroPoint_DT"))

    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        shot = os.path.join(artifacts, "orvantis-roundtrip.png")
        check("screenshot saved", s.screenshot(shot), shot)
        say("screenshot: " + shot)

    if keep_open:
        step("The centre stays running for you; close its window to end it")
        stop(s.host)
        return
    step("Close the centre")
    check("centre closes with exit code 0", s.close_centre() == 0)
    check("heartbeat withdrawn", "ServiceStatus" not in s.registry())
    step("The host calculates again with the centre closed")
    rc, v = s.library("call", "TWLIST_15new", CODE, DAILY, "--bars", 5)
    say("TWLIST_15new returned %s, results %s" % (v.get("return"), v.get("results")))
    results = v.get("results", "").split(",")
    check("results filled with -66.0", len(results) == 5 and
          all(float(x) == -66.0 for x in results if x), "exit code %s, %s" % (rc, v))


def port_taken(s):
    """Another program holds Pr_ID_Port when the centre starts."""
    reg = s.registry()
    port = int(reg.get("Pr_ID_Port", "0"))
    if not check("a Pr_ID_Port is stored", port > 0, reg):
        return
    blocker = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    blocker.bind(("127.0.0.1", port))
    try:
        s.centre = s.wine.start([s.exe], cwd=s.app)
        rc, box = s.driver("dialog", 30000, timeout=60)
        check("taken port: message", box.get("text") ==
              "warning:和Brellvox通讯的接口被占用,为修正问题CFG已经更新，本程序将关闭，请重新运行！",
              box)
        reg = s.registry()
        cfg = s.read("OrvantisCFG.ini") or ""
        check("taken port: UDP_Port removed from the registry", "UDP_Port" not in reg, reg)
        check("taken port: Pr_ID_Port kept", reg.get("Pr_ID_Port") == str(port), reg)
        check("taken port: UDP_Port removed from OrvantisCFG.ini",
              "[OrvantisCFG]" in cfg and "UDP_Port" not in cfg, cfg)
        s.user("dialog-ok")
        check("taken port: exit code 1", wait_exit(s.centre, 30) == 1)
        stop(s.centre)
        s.centre = None
    finally:
        blocker.close()


def spare(s):
    """Names the centre and the Wine processes of its prefix (its server, Wine's own programs)
    in VX_KEEP_OPEN_FILE, for the run's reaper to leave running; the rest of the run ends."""
    path = os.environ.get("VX_KEEP_OPEN_FILE")
    if not path:
        return
    with open(path, "x") as f:
        for pid, start in sorted(wine_processes(s.wine.prefix).items()):
            f.write("%d %d\n" % (pid, start))


def main():
    global demo
    ap = argparse.ArgumentParser()
    for name in ("orvantis", "dll", "driver", "rdriver", "vhost", "host", "work", "repo"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--artifacts", default="")
    ap.add_argument("--prefix", default="", help="an existing Wine prefix to use")
    ap.add_argument("--demo", action="store_true")
    ap.add_argument("--keep-open", action="store_true")
    a = ap.parse_args()
    demo = a.demo
    end_on_signals()
    server = wine_server_of(a.prefix) if a.prefix else None
    if server:
        sys.exit("the Wine prefix %s is in use: its Wine server (pid %d) runs already, and this "
                 "run would end it, and every Wine program there, as it ends. End the Wine "
                 "programs of that prefix, or choose another prefix (VX_DEMO_PREFIX for "
                 "scripts/demo)" % (a.prefix, server))
    fresh_work(a.work)

    xvfb, display = own_display()
    keep_open = a.keep_open and xvfb is None

    s = None
    left_open = False
    try:
        s = Setup(a, display)
        if demo:
            round_trip(s, a.artifacts, keep_open)
        else:
            editing_checks(s)
            round_trip(s, a.artifacts, False)
            port_taken(s)
        if keep_open and not failures:
            # Complete: from here a signal no longer ends the run (it would end it halfway, with
            # the centre named to be spared or not).
            signal.pthread_sigmask(signal.SIG_BLOCK,
                                   {signal.SIGINT, signal.SIGTERM, signal.SIGHUP})
            left_open = True
    finally:
        if s and left_open:
            spare(s)
        elif s:
            stop(s.centre)
            stop(s.host)
            s.wine.kill_server()
        if xvfb:
            xvfb.kill()
    if demo:
        print("\n%s" % ("Round trip complete." if not failures else
                        "%d step(s) failed: %s" % (len(failures), ", ".join(failures))))
    else:
        print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

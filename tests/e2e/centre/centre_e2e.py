#!/usr/bin/python3
"""End-to-end checks of the real Orvantis.exe under Wine, in a fresh Wine prefix of its own.

Start-up and publication, the window read through the window itself, the hit-test table of both
tabs, the second instance, the track bar, stay-on-top against another program's window, the
double click into a stand-in host window named Brellvox.exe, closing, a restart, and a start
without the OpenSSL files. The window is driven as a user drives it: real mouse clicks at a
control's visible centre, keys and typed text (tests/e2e/centre/centre_driver.cpp). Every wait
polls a condition up to a deadline; every Wine process runs under a time limit; the prefix's
wineserver is ended at the end. Screenshots of the window are kept in the artifacts folder.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from e2e_support import (SSL_FILES, Wine, end_on_signals, fresh_work,  # noqa: E402
                         own_display, published, registry_key, screenshot, stop, wait_exit,
                         wait_for)

failures = []


START = time.time()


def check(name, ok, detail=""):
    print("%6.1fs " % (time.time() - START) +("PASS " if ok else "FAIL ") + name + ("" if ok else "  -- " + str(detail)), flush=True)
    if not ok:
        failures.append(name)
    return ok


def hit_table(values):
    """The failures of a hit-test table printed by the driver, and how many controls it checked."""
    bad = {k[4:]: v for k, v in values.items()
           if k.startswith("hit.") and k not in ("hit.count", "hit.failed") and v != "ok"}
    return bad, int(values.get("hit.count", "0"))


def udp_sockets(port):
    """Local IPv4 addresses with a UDP socket bound at the port."""
    found = []
    with open("/proc/net/udp") as f:
        for line in f.readlines()[1:]:
            local = line.split()[1]
            addr, p = local.split(":")
            if int(p, 16) == port:
                octets = [str(int(addr[i:i + 2], 16)) for i in (6, 4, 2, 0)]
                found.append(".".join(octets))
    return found


def main():
    ap = argparse.ArgumentParser()
    for name in ("orvantis", "driver", "host", "work", "artifacts", "repo"):
        ap.add_argument("--" + name, required=True)
    a = ap.parse_args()

    work = a.work
    end_on_signals()
    fresh_work(work)
    os.makedirs(a.artifacts, exist_ok=True)

    xvfb, display = own_display()

    # Under scripts/wine-isolated (as ctest runs it) the test's own prefix is in WINEPREFIX.
    prefix = os.environ.get("WINEPREFIX") if os.environ.get("VX_WINE_ISOLATED") else ""
    if not prefix:
        prefix = os.path.join(work, "prefix")
        subprocess.run(["timeout", "300", os.path.join(a.repo, "scripts", "wine-prefix"), prefix],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL)
    print("%6.1fs prefix ready" % (time.time() - START), flush=True)
    wine = Wine(prefix, display)

    app = os.path.join(work, "app")
    os.makedirs(app)
    exe = os.path.join(app, "Orvantis.exe")
    shutil.copy(a.orvantis, exe)
    for f in SSL_FILES:
        open(os.path.join(app, f), "w").close()
    hostdir = os.path.join(work, "host")
    os.makedirs(hostdir)
    shutil.copy(a.host, os.path.join(hostdir, "Brellvox.exe"))
    shutil.copy(a.driver, os.path.join(work, "centre_driver.exe"))
    driver_exe = os.path.join(work, "centre_driver.exe")

    def driver(*args, timeout=120):
        return wine.query([driver_exe] + list(args), timeout=timeout)

    centre = host = None
    try:
        # ---- first start -----------------------------------------------------------------
        centre = wine.start([exe], cwd=app)
        rc, w = driver("wait-window", 30000, timeout=60)
        if not check("window appears", rc == 0, rc):
            return
        reg = published(wine)
        for name in ("RunID", "UDP_Port", "Pr_ID_Port", "ServiceStatus"):
            check("registry %s written" % name, reg.get(name, "").isdigit(), reg)
        run_id = reg.get("RunID", "")
        check("ServiceStatus is a time near RunID",
              abs(int(reg.get("ServiceStatus", "0")) - int(run_id or "0")) <= 5, reg)
        data = os.path.join(app, "vorlixDB")
        check("data folder created", os.path.isdir(data))
        cfg_path = os.path.join(data, "OrvantisCFG.ini")
        cfg = open(cfg_path, "rb").read().decode() if os.path.exists(cfg_path) else ""
        check("OrvantisCFG.ini holds UDP_Port",
              "[OrvantisCFG]" in cfg and ("UDP_Port=%s" % reg.get("UDP_Port")) in cfg, cfg)
        port = int(reg.get("Pr_ID_Port", "0"))
        if not check("the centre still runs", centre.poll() is None, centre.poll()):
            return
        check("listener bound on 127.0.0.1 at Pr_ID_Port only",
              udp_sockets(port) == ["127.0.0.1"], udp_sockets(port))

        rc, d = driver("dump")
        check("title", d.get("title") == "Orvantis Preview    Ver " + os.environ["VX_FILE_VERSION"],
              d.get("title"))
        check("client size 584x429", d.get("client") == "584x429", d.get("client"))
        check("fixed border, minimise but no maximise",
              (d.get("maximizebox"), d.get("minimizebox"), d.get("sizing")) == ("0", "1", "0"), d)
        check("alpha 255 and track bar 255",
              d.get("alpha") == "255" and d.get("pos.TrackBar1") == "255", d.get("alpha"))
        check("track bar range 190..255",
              (d.get("min.TrackBar1"), d.get("max.TrackBar1")) == ("190", "255"))
        check("tabs", (d.get("tabs"), d.get("tab.0"), d.get("tab.1"), d.get("tab.current")) ==
              ("2", "DAY_Sorvane", "VorlixDLL", "0"), d)
        expected = {
            "listenUDP": "与Brellvox同步", "Label6": "品种（Pr_ID）：", "txtPr_ID": "txtPr_ID",
            "Label13": "透明度：", "Label2": "原参数", "Label1": "新参数", "Label3": "原点日期：",
            "lblZeroPoint1": "-", "Label4": "——————", "Label22": "线上价格ON/OFF：",
            "lblShowPrice_SW": "-", "btnCopyData": "复制=>", "showPrice_SW": "ON",
            "DelOnDAYSorvane": "删除", "Label21": "价格缩放倍数：", "lbldayCut_Rate": "-",
            "dayCut_Rate": "1", "upDateDAY_SorvaneP": "更新数据",
            "Label26": "表示把 当前价格 X 缩放倍数 放到九方图中，常用0.01、0.1、10、100",
            "showMsgline": "_", "Label8": "原参数", "Label10": "新参数", "Label7": "原点位置：",
            "lbl_ZeroPoint_DT": "", "btnZeroPointSave": "保存原点", "Label12": "偏移值：",
            "lblShift": "", "txtShift": "", "btnZP_shift_Save": "保存偏移",
            "Label14": "当前周期：", "Label15": "", "msg10": " ",
            "StatusBar1": "当前运行目录：" + "Z:" + app.replace("/", "\\") + "\\",
        }
        for name, text in expected.items():
            check("text of " + name, d.get("text." + name) == text, d.get("text." + name))
        check("sync switch and toggle checked",
              d.get("checked.listenUDP") == "1" and d.get("checked.showPrice_SW") == "1")
        places = {"listenUDP": "24,8,90,21", "txtPr_ID": "256,8,80,25",
                  "VorlixTab": "13,56,557,326", "TrackBar1": "88,384,100,17",
                  }
        for name, rect in places.items():
            check("place of " + name, d.get("rect." + name) == rect, d.get("rect." + name))
        check("day-cut page shown, second page hidden",
              d.get("visible.DayCut_Time") == "1" and d.get("visible.VorlixDLL") == "0")

        shot = os.path.join(a.artifacts, "orvantis.png")
        check("screenshot kept", screenshot(display, shot), shot)

        # Every control a user points at takes the mouse: the window under its centre is the
        # control itself (or a child of it), on both tabs and in the row around them.
        rc, h0 = driver("hittest")
        bad, n = hit_table(h0)
        check("hit test, day-cut tab: every control takes the mouse", rc == 0 and n >= 20 and
              not bad, (n, bad))

        # The second page, by a user's click on its tab.
        rc, t = driver("tab", 1)
        rc, d2 = driver("dump")
        check("clicking the second tab shows its page",
              t.get("tab.current") == "1" and d2.get("visible.VorlixDLL") == "1" and
              d2.get("visible.DayCut_Time") == "0", (t, d2.get("visible.VorlixDLL")))
        rc, h1 = driver("hittest")
        bad, n = hit_table(h1)
        check("hit test, VorlixDLL tab: every control takes the mouse", rc == 0 and n >= 15 and
              not bad, (n, bad))
        check("hit test covers the controls that lie on the panels",
              all(h1.get("hit." + c) == "ok" for c in
                  ("zpDateTime_dll", "btnZeroPointSave", "txtShift", "btnZP_shift_Save")), h1)
        shot2 = os.path.join(a.artifacts, "orvantis-vorlixdll.png")
        screenshot(display, shot2)
        rc, t = driver("tab", 0)
        check("clicking the first tab shows it again", t.get("tab.current") == "0", t)

        # ---- second instance -------------------------------------------------------------
        second = wine.start([exe], cwd=app)
        rc, box = driver("dialog", 20000, timeout=40)
        check("second start says another instance runs",
              box.get("text") == "一次只允许运行一个 orvantis.exe.", box)
        rc, _ = driver("dialog-ok")
        check("the box's OK button takes a click", rc == 0, rc)
        check("second start ends with 0", wait_exit(second, 30) == 0)
        stop(second)
        check("the running instance keeps its RunID", wine.registry().get("RunID") == run_id)

        # ---- track bar -------------------------------------------------------------------
        rc, t = driver("trackbar", 200)
        check("track bar sets alpha", (t.get("pos"), t.get("alpha")) == ("200", "200"), t)
        rc, t = driver("trackbar", 100)
        check("track bar stops at 190", (t.get("pos"), t.get("alpha")) == ("190", "190"), t)
        rc, t = driver("trackbar", 255)
        check("track bar back at 255: opaque", t.get("alpha") == "255", t)

        # ---- stay-on-top against another program's window ---------------------------------
        # A window of another program that lies over the whole centre with a margin around it,
        # where a user clicks to bring it to the front.
        x, y, w, h = (int(v) for v in driver("dump")[1].get("window", "0,0,0,0").split(","))
        cover_log = os.path.join(work, "cover.log")
        shutil.copy(a.host, os.path.join(hostdir, "Cover.exe"))
        def topmost_is(flag):
            """Waits until the centre has handled the menu's command and shows that state."""
            return wait_for(lambda: driver("above")[1].get("topmost") == flag, 20)

        rc, t = driver("menu", 0)
        check("置顶显示 chosen through the menu bar", rc == 0, (rc, t))
        check("置顶显示 once: topmost", topmost_is("1"), driver("above")[1])
        cover = wine.start([os.path.join(hostdir, "Cover.exe"), cover_log, x - 60, y - 60,
                            w + 120, h + 120], cwd=hostdir)
        try:
            up = wait_for(lambda: os.path.exists(cover_log) and
                          open(cover_log).read().startswith("client"), 30)
            check("another program's window opens over the centre", up)
            margin = (x - 30, y + h // 2)

            def activate_cover():
                """A click on the other window's margin; returns the centre's state once the
                other window is the active one."""
                driver("clickat", *margin)
                went = wait_for(lambda: driver("foreground")[1].get("foreground") == "0", 10)
                v = driver("above")[1]
                v["cover_active"] = went
                return v

            v = activate_cover()
            check("system-wide: the centre stays above another program's active window",
                  (v["cover_active"], v.get("above"), v.get("topmost")) == (True, "1", "1"), v)
            rc, t = driver("menu", 0)
            v = driver("above")[1]
            v.update(t)
            check("置顶显示 twice: unchecked, still above while the centre is active",
                  rc == 0 and (v.get("above"), v.get("topmost")) == ("1", "1"), v)
            v = activate_cover()
            if v.get("above") != "0":  # the centre reacts to losing the front on its own thread
                v = wait_for(lambda: (lambda v: v if v.get("above") == "0" else None)(
                    driver("above")[1]), 10) or v
            check("program-wide: another program brought to the front covers the centre",
                  (v.get("above"), v.get("topmost")) == ("0", "0"), v)
            rc, t = driver("menu", 0)
            check("置顶显示 a third time: topmost again", rc == 0 and topmost_is("1"),
                  (rc, t, driver("above")[1]))
            v = activate_cover()
            check("system-wide again: the centre stays above",
                  (v["cover_active"], v.get("above"), v.get("topmost")) == (True, "1", "1"), v)
        finally:
            stop(cover)

        # ---- double click into the host ----------------------------------------------------
        host_log = os.path.join(work, "host.log")
        host = wine.start([os.path.join(hostdir, "Brellvox.exe"), host_log, 20, 20, 320, 240],
                          cwd=hostdir)
        for _ in range(100):
            if os.path.exists(host_log) and open(host_log).read().startswith("client"):
                break
            time.sleep(0.1)
        first = open(host_log).read().split() if os.path.exists(host_log) else []
        check("stand-in host window up", len(first) >= 5, first)
        cw, ch = (int(first[1]), int(first[2])) if len(first) >= 5 else (0, 0)
        # A real click on 保存原点, with its tab shown; the save ends with its message, after
        # the double click (置顶显示 is checked now: the click lowers the centre for it).
        driver("tab", 1)
        rc, c = driver("click", "btnZeroPointSave")
        check("保存原点 takes the click at its centre", c.get("hit") == "ok", c)
        check("a real click on 保存原点 saves",
              wait_for(lambda: driver("dump")[1].get("text.msg10") == "原点保存成功！", 20))
        lines = [l for l in open(host_log).read().splitlines()[1:] if l]
        dbl = [l for l in lines if l.startswith("dblclk")]
        check("host receives exactly one double click", len(dbl) == 1, lines)
        check("at the centre of its client area",
              dbl == ["dblclk %d %d" % (cw // 2, ch // 2)], (dbl, cw, ch))
        f = wait_for(lambda: (lambda f: f if f.get("foreground") == "1" else None)(
            driver("foreground")[1]), 10) or {}
        check("the centre's window is in front again", f.get("foreground") == "1", f)
        check("and topmost again after the double click", topmost_is("1"), driver("above")[1])

        # ---- close -----------------------------------------------------------------------
        rc, _ = driver("close")
        check("Alt+F4 reaches the window", rc == 0, rc)
        check("closing ends with exit code 0", wait_exit(centre, 30) == 0)
        stop(centre)
        reg = wine.registry()
        check("closing removes ServiceStatus", "ServiceStatus" not in reg, reg)
        check("closing keeps the ports and RunID",
              all(n in reg for n in ("RunID", "UDP_Port", "Pr_ID_Port")), reg)

        # ---- restart ---------------------------------------------------------------------
        # The run identifier counts whole seconds: start in a later second than the first run.
        wait_for(lambda: int(time.time()) > int(run_id or "0"), 5)
        centre = wine.start([exe], cwd=app)
        rc, _ = driver("wait-window", 30000, timeout=60)
        reg2 = published(wine, other_than=run_id)
        check("restart keeps UDP_Port and Pr_ID_Port",
              (reg2.get("UDP_Port"), reg2.get("Pr_ID_Port")) ==
              (reg.get("UDP_Port"), reg.get("Pr_ID_Port")), (reg, reg2))
        check("restart changes RunID", reg2.get("RunID") not in (None, run_id), reg2)
        # The key removed while the centre runs: closing opens it the way writing does, so it
        # is made again (empty) as ServiceStatus is deleted.
        wine.run(["reg", "delete", registry_key(), "/f"], timeout=30)
        driver("close")
        check("second close ends with 0", wait_exit(centre, 30) == 0)
        stop(centre)
        rc, _ = wine.run(["reg", "query", registry_key()], timeout=30)
        check("closing makes a removed key again", rc == 0, rc)
        check("closing leaves no ServiceStatus", "ServiceStatus" not in wine.registry())

        # ---- without the OpenSSL files in the current folder ------------------------------
        elsewhere = os.path.join(work, "elsewhere")
        os.makedirs(elsewhere)
        centre = wine.start([exe], cwd=elsewhere)
        rc, box = driver("dialog", 30000, timeout=60)
        check("missing OpenSSL files: message",
              box.get("text") == "libssl-3-x64.dll或者libcrypto-3-x64.dll  缺失！", box)
        check("missing OpenSSL files: message at (811, 414)", box.get("place") == "811,414", box)
        driver("dialog-ok")
        check("missing OpenSSL files: exit code 1", wait_exit(centre, 30) == 1)
        stop(centre)
    finally:
        stop(centre)
        stop(host)
        wine.kill_server()
        if xvfb:
            xvfb.kill()
    print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

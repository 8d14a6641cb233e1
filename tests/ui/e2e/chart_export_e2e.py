#!/usr/bin/python3
"""End to end through AT-SPI on a private X display: getting a chart out of dlr-gui.

Draws the hour by lot, copies the chart in layouts 0 and 4 and compares the clipboard with
`dlr cast`, lists the shen-sha and compares with `dlr shensha`, changes the selection and reads
004.dat, pastes the chart with Ctrl+Alt+M into a second program's input (checking the order, the
blank replacement, the pace, a second hot key and a control used between two lines), and saves
both pictures.

usage: chart_export_e2e.py --gui build/dlr-gui --dlr build/dlr --receiver build/.../chat_receiver
Prints "N passed, M failed" and exits non-zero when a check failed.
"""

import argparse
import os
import queue
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_session import GuiSession, GuiError  # noqa: E402

IDEOGRAPHIC_SPACE = "\u3000"


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = []

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {what}")
        else:
            self.failed.append(what)
            print(f"FAIL {what}\n     {detail}")


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise GuiError(f"timed out waiting for {what}")
        time.sleep(0.05)


def lines_of(text):
    return text.replace("\r\n", "\n").rstrip("\n").split("\n")


def chat_line(line):
    # The paste with 填充空格 checked: an empty line is one space, spaces become "." and
    # ideographic spaces "..".
    line = line or " "
    return line.replace(" ", ".").replace(IDEOGRAPHIC_SPACE, "..")


def xdo(session, *args):
    subprocess.run(["xdotool", *args], env=session.env, check=True, capture_output=True)


def window_of_name(session, name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=session.env,
                         capture_output=True, text=True)
    ids = [int(x) for x in out.stdout.split()]
    if not ids:
        raise GuiError(f"no window named {name!r}")
    return ids[-1]


def center_of(acc):
    ext = acc.queryComponent().getExtents(0)  # screen coordinates
    return ext.x + ext.width // 2, ext.y + ext.height // 2


def size_of(acc):
    ext = acc.queryComponent().getExtents(0)
    return ext.width, ext.height


def image_size(path):
    with open(path, "rb") as f:
        head = f.read(32)
    if head[:2] == b"BM":
        width, height = struct.unpack("<ii", head[18:26])
        return "bmp", (width, abs(height))
    if head[:8] == b"\x89PNG\r\n\x1a\n":
        width, height = struct.unpack(">II", head[16:24])
        return "png", (width, height)
    return None, None


def dismiss_message(s, timeout=5):
    box = s.find("alert", "提示", timeout=timeout, showing=True)
    s.press(s.find("push button", "确定", root=box))


def run(args, checks):
    data_dir = tempfile.mkdtemp(prefix="dlr-export-e2e-")
    receiver = None
    try:
        with GuiSession(args.gui, ["--memory-settings"],
                        extra_env={"DLR_DATA_DIR": data_dir}) as s:
            memo = s.find("text", "课盘")
            hour_combo = s.find_labelled("时辰：")

            # --- the lot ---
            s.press(s.find("push button", "抽签"), settle=0.6)
            lot = s.find("dialog", "抽签", showing=True)
            sticks = [s.find("push button", f"签{i}", root=lot) for i in range(1, 13)]
            checks.check(len(sticks) == 12 and all(not st.description for st in sticks),
                         "抽签 shows twelve face-down sticks")
            s.focus_window(window_of_name(s, "抽签"))
            xdo(s, "keydown", "space")
            drawn = wait_for(lambda: sticks[0].description, 5, "the drawn branch")
            xdo(s, "keyup", "space")
            wait_for(lambda: not lot.getState().contains(s.atspi.STATE_SHOWING), 5,
                     "the lot window to close")
            time.sleep(0.5)
            checks.check(hour_combo.name == drawn, "the drawn stick sets the hour combo",
                         f"combo {hour_combo.name!r}, stick {drawn!r}")
            header = s.text(memo).split("\n")[0]  # 公历：2026年12月12日
            y, rest = header.split("：")[1].split("年")
            m, rest = rest.split("月")
            d = rest.rstrip("日")
            branches = "子丑寅卯辰巳午未申酉戌亥"
            hour = branches.index(drawn) * 2
            at = f"{int(y):04d}-{int(m):02d}-{int(d):02d}T{hour:02d}:01"

            def dlr(*extra):
                return subprocess.run([args.dlr, *extra], capture_output=True, text=True,
                                      check=True).stdout

            def clipboard():
                return subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=s.env,
                                      capture_output=True, text=True).stdout

            # --- copy, layouts 0 and 4 ---
            s.press(s.find("push button", "复制"))
            expected = dlr("cast", "--at", at, "--layout", "0", "--jieqi")
            checks.check(lines_of(clipboard()) == lines_of(expected),
                         "复制 copies dlr cast --layout 0 --jieqi", clipboard()[:200])
            s.press(s.find("page tab", "设置"))
            wide = s.find("radio button", "横排", showing=True)
            try:
                # The layout's notice is modal and opens inside the action: no reply comes.
                s.toggle(wide)
            except Exception:  # noqa: BLE001 - GLib.GError of the blocked call
                pass
            dismiss_message(s)
            s.press(s.find("page tab", "大六壬"))
            s.press(s.find("push button", "复制"))
            expected4 = dlr("cast", "--at", at, "--layout", "4", "--jieqi")
            checks.check(lines_of(clipboard()) == lines_of(expected4),
                         "复制 copies dlr cast --layout 4 --jieqi", clipboard()[:200])

            # --- the shen-sha list and the selection ---
            s.press(s.find("push button", "神煞"), settle=0.6)
            window = s.find("dialog", "神煞列表", showing=True)
            listed = s.text(s.find("text", "神煞", root=window))
            checks.check(lines_of(listed) == lines_of(dlr("shensha", "--at", at)),
                         "神煞 lists what dlr shensha lists", listed[:200])
            s.press(s.find("push button", "设置", root=window), settle=0.6)
            config = s.find("dialog", "定制神煞", showing=True)
            item = s.find("list item", "天庭", root=config)
            # The item's Toggle action does not change its check state: click it and press
            # Space, as a user does.
            s.focus_window(window_of_name(s, "定制神煞"))
            x, y = center_of(item)
            xdo(s, "mousemove", str(x), str(y), "click", "1")
            time.sleep(0.3)
            s.keys("space")
            time.sleep(0.3)
            s.press(s.find("push button", "确定", root=config))
            s.press(s.find("push button", "关闭", root=window))
            selection_file = os.path.join(data_dir, "004.dat")
            saved = []
            if os.path.exists(selection_file):
                with open(selection_file, "rb") as f:
                    saved = f.read().decode("gbk").split("\r\n")
            checks.check("天庭" not in saved and "以下为年干神煞" in saved and "死符" in saved,
                         "a selection made in 定制神煞 is in 004.dat", repr(saved[:6]))

            # --- the chat paste ---
            s.press(s.find("page tab", "设置"))
            speed = s.find("slider", "贴盘速度", showing=True)
            speed.queryValue().currentValue = 1
            fill = s.find("check box", "填充空格", showing=True)
            if not s.is_checked(fill):
                s.toggle(fill)
            jieqi_box = s.find("check box", "在六壬课中显示节气", showing=True)
            receiver = subprocess.Popen([args.receiver], env=s.env, stdout=subprocess.PIPE,
                                        text=True, start_new_session=True)
            received = queue.Queue()

            def read():
                for raw in receiver.stdout:
                    received.put((time.monotonic(), raw.rstrip("\n")))

            threading.Thread(target=read, daemon=True).start()
            first = received.get(timeout=15)
            if first[1] != "ready":
                raise GuiError(f"receiver said {first[1]!r}")
            rid = int(subprocess.run(["xdotool", "search", "--pid", str(receiver.pid),
                                      "--onlyvisible", "--name", "chat-receiver"], env=s.env,
                                     capture_output=True, text=True).stdout.split()[0])
            s.focus_window(rid)
            time.sleep(0.3)
            expected_lines = [chat_line(x) for x in lines_of(dlr("cast", "--at", at,
                                                                 "--layout", "4"))]
            xdo(s, "key", "ctrl+alt+m")
            got = []
            jieqi_before = s.is_checked(jieqi_box)
            acted = None
            deadline = time.monotonic() + 3 * len(expected_lines) + 10
            while len(got) < len(expected_lines) and time.monotonic() < deadline:
                try:
                    at_time, raw = received.get(timeout=1)
                except queue.Empty:
                    continue
                got.append((at_time, raw.split("\t", 1)[1]))
                if len(got) == 2:
                    xdo(s, "key", "ctrl+alt+m")  # a second hot key during the paste
                    s.toggle(jieqi_box, settle=0.1)  # another control between two lines
                    acted = (s.is_checked(jieqi_box) != jieqi_before, len(got))
            time.sleep(2.5)  # nothing more may come
            while not received.empty():
                at_time, raw = received.get()
                got.append((at_time, raw.split("\t", 1)[1]))
            texts = [t for _, t in got]
            checks.check(texts == expected_lines,
                         "Ctrl+Alt+M pastes the lines in order with the blanks filled, once",
                         f"got {texts!r}\n     expected {expected_lines!r}")
            gaps = [b[0] - a[0] for a, b in zip(got, got[1:])]
            checks.check(bool(gaps) and all(0.7 <= g <= 1.7 for g in gaps),
                         "one line per ChatSpeed second", repr([round(g, 2) for g in gaps]))
            checks.check(acted == (True, 2),
                         "the window acts on a control between two pasted lines", repr(acted))

            # --- pictures ---
            s.press(s.find("page tab", "大六壬"))
            frame = s.find("frame", None)
            pictures = {}
            for index, name in ((1, "window.bmp"), (2, "memo.png")):
                path = os.path.join(data_dir, name)
                s.focus_window()
                x, y = center_of(s.find("label", "时辰："))
                xdo(s, "mousemove", str(x), str(y), "click", "3")
                time.sleep(0.5)
                s.keys(*(["Down"] * index), "Return")
                time.sleep(1.0)
                s.keys("ctrl+a")
                xdo(s, "type", "--delay", "20", path)
                s.keys("Return")
                wait_for(lambda p=path: os.path.exists(p) and os.path.getsize(p) > 0, 10, path)
                time.sleep(0.3)
                pictures[name] = image_size(path)
            checks.check(pictures["window.bmp"] == ("bmp", size_of(frame)),
                         "保存窗体为图片 writes a BMP of the window's size",
                         f"{pictures['window.bmp']} vs {size_of(frame)}")
            checks.check(pictures["memo.png"] == ("png", size_of(memo)),
                         "保存六壬课为图片 writes a PNG of the memo's size",
                         f"{pictures['memo.png']} vs {size_of(memo)}")
    finally:
        if receiver is not None and receiver.poll() is None:
            receiver.kill()
            receiver.wait()
        shutil.rmtree(data_dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gui", required=True)
    parser.add_argument("--dlr", required=True)
    parser.add_argument("--receiver", required=True)
    args = parser.parse_args()
    checks = Checks()
    try:
        run(args, checks)
    except GuiError as e:
        checks.failed.append(f"aborted: {e}")
        print(f"FAIL aborted: {e}")
    print(f"{checks.passed} passed, {len(checks.failed)} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())

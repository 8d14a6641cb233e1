"""End-to-end test of the main window: the real dlr-gui under Xvfb, driven through AT-SPI.

Picks a year, a month and a double hour on the general tab, presses 昼/夜, switches to the
settings page and picks a layout, reads the chart memo and compares it with `dlr cast` for the
same inputs; opens 课体说明 from the course-name line and compares it with `dlr explain`, without
and with the variants; then closes the window as a user does and checks that the layout was stored.
Prints "N passed, N failed" and exits non-zero on failure.
"""

import argparse
import os
import re
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_session import GuiSession  # noqa: E402


def normalise(text):
    return text.replace("\r\n", "\n").rstrip("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gui", required=True)
    parser.add_argument("--dlr", required=True)
    parser.add_argument("--shots", default=os.environ.get("DLR_E2E_SHOTS"),
                        help="folder for screenshots (also taken on failure)")
    args = parser.parse_args()

    checks = []

    def check(name, ok, detail=""):
        checks.append(ok)
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail), flush=True)

    session = GuiSession(args.gui)
    try:
        with session as s:
            memo = s.find("text", "课盘")
            s.pick_combo(s.find_labelled("年份："), "2020")
            s.pick_combo(s.find_labelled("月份："), "2")
            shichen = s.find_labelled("时辰：")
            s.pick_combo(shichen, "酉")
            check("the double hour shows 酉", shichen.name == "酉", shichen.name)

            night = s.find("radio button", "夜", showing=True)
            day = s.find("radio button", "昼", showing=True)
            check("酉 is a night hour", s.is_checked(night))
            s.toggle(day)
            check("昼 is checked after pressing it", s.is_checked(day))

            s.press(s.find("page tab", "设置"))
            s.toggle(s.find("radio button", "盘传课", showing=True))
            memo = s.find("text", "课盘", showing=True)
            shown = s.text(memo)
            if args.shots:
                os.makedirs(args.shots, exist_ok=True)
                s.screenshot(os.path.join(args.shots, "e2e-settings.png"))

            date = re.search(r"公历：(\d+)年(\d+)月(\d+)日", shown)
            check("the memo starts with the Gregorian date", date is not None, shown[:40])
            if date:
                y, m, d = (int(g) for g in date.groups())
                check("the date is February 2020", (y, m) == (2020, 2), date.group(0))
                expected = subprocess.run(
                    [args.dlr, "cast", "--at", f"{y:04d}-{m:02d}-{d:02d}T18:01", "--layout", "3",
                     "--jieqi", "--zhouye", "day"], capture_output=True, text=True, check=True).stdout
                check("the memo equals dlr cast for the same inputs",
                      normalise(shown) == normalise(expected),
                      f"\n--- memo\n{shown}\n--- dlr cast\n{expected}")

                # The course-name line opens 课体说明: dlr explain's text for the same chart,
                # the variants once the check box is ticked.
                explain = subprocess.run(
                    [args.dlr, "explain", "--at", f"{y:04d}-{m:02d}-{d:02d}T18:01", "--zhouye",
                     "day"], capture_output=True, text=True, check=True).stdout
                s.press(s.find("push button", "课格", showing=True))
                window = s.find("dialog", "课体说明")
                note = s.text(s.find("text", "说明", root=window))
                check("课体说明 shows the note of dlr explain",
                      note != "" and explain.startswith(note) and len(note) < len(explain),
                      f"\n--- window\n{note}\n--- dlr explain\n{explain}")
                s.toggle(s.find("check box", "对照另一涉害法与另一贵人表", root=window))
                note = s.text(s.find("text", "说明", root=window))
                check("with the variants it is the whole of dlr explain",
                      normalise(note) == normalise(explain),
                      f"\n--- window\n{note}\n--- dlr explain\n{explain}")

            if args.shots:
                s.screenshot(os.path.join(args.shots, "e2e-before-close.png"))
            status = s.close_window(s.window_id("Varnel"))
            check("closing the window ends the program", status == 0,
                  f"{status}\n{s.program_output()[-6000:]}")
            conf = os.path.join(s.config_home, "qvrn", "dlr.conf")
            stored = open(conf, encoding="utf-8").read() if os.path.exists(conf) else ""
            check("the layout is stored", "StyleBodyID=3" in stored, stored)
    except Exception:  # noqa: BLE001 - reported as a failed check
        traceback.print_exc()
        checks.append(False)

    passed = sum(1 for c in checks if c)
    failed = len(checks) - passed
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

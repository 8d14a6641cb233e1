"""Screenshots of the desktop program's windows, made under Xvfb with the real program.

    /usr/bin/python3 tests/ui/e2e/screenshots.py --gui build/dlr-gui --out DIR [--at MOMENT]

Writes main-window.png (the chart page), advanced-tab.png, settings-page.png, cases-page.png,
about-page.png, exact-time-dialog.png and course-explanation.png (课体说明 with the variants)
into DIR. scripts/gui-screenshots.sh makes the one the README shows.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_session import GuiSession  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gui", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--at", default="2020-02-04T17:04")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    def shot(s, name, acc):
        time.sleep(0.5)
        path = s.screenshot(os.path.join(args.out, name), acc)
        print(path)

    with GuiSession(args.gui, args=["--memory-settings", "--at", args.at]) as s:
        main_window = s.find("frame", "Varnel大六壬(专业版 5.30)")
        s.find("text", "课盘")
        shot(s, "main-window.png", main_window)
        s.press(s.find("page tab", "高级"))
        shot(s, "advanced-tab.png", main_window)
        s.press(s.find("page tab", "常规"))
        for tab, name in (("设置", "settings-page.png"), ("案例", "cases-page.png"),
                          ("关于", "about-page.png")):
            s.press(s.find("page tab", tab))
            shot(s, name, main_window)
        s.press(s.find("page tab", "大六壬"))
        s.click(s.find("push button", "精确计时"))
        dialog = s.find("dialog", "精确计时")
        shot(s, "exact-time-dialog.png", dialog)
        s.screenshot(os.path.join(args.out, "screen-with-dialog.png"))
        s.click(s.find("push button", "取消", root=dialog))
        s.click(s.find("push button", "课格"))
        explanation = s.find("dialog", "课体说明")
        s.toggle(s.find("check box", "对照另一涉害法与另一贵人表", root=explanation))
        shot(s, "course-explanation.png", explanation)
        s.close_window(s.window_id("Varnel"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

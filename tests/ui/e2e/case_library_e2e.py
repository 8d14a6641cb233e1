"""End-to-end test of the case library in the desktop program: the real dlr-gui under Xvfb,
driven through AT-SPI, on a case file in a fresh data directory.

Adds a case from the case page (添加) and one from the chart page (保存, whose text must equal
`dlr cast` for the chart), a third with another pillar; switches the filter on and off;
modifies a case by double-clicking its row; opens the analysis window (heading and text as
`dlr analysis` prints them, the case list narrowed to the chart's pair, the filter off after
closing); deletes a case answering 否 and then 是; and finally reads Anli.dat with
`dlr db dump` to check that exactly the expected records were stored.
Prints "N passed, N failed" and exits non-zero on failure.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_session import GuiSession  # noqa: E402

MOMENT = "2021-06-15T10:30"


def normalise(text):
    return text.replace("\r\n", "\n").rstrip("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gui", required=True)
    parser.add_argument("--dlr", required=True)
    parser.add_argument("--shots", default=os.environ.get("DLR_E2E_SHOTS"),
                        help="folder for screenshots of the case windows")
    args = parser.parse_args()

    checks = []

    def check(name, ok, detail=""):
        checks.append(bool(ok))
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)), flush=True)

    def dlr(*argv):
        return subprocess.run([args.dlr, *argv], capture_output=True, text=True, check=True).stdout

    analysis = json.loads(dlr("analysis", "--at", MOMENT, "--json"))
    chart_text = dlr("cast", "--at", MOMENT, "--layout", "0")
    # The chart's pair: its day pillar and the branch over the day stem (the first lesson).
    pillar = analysis["heading"][:2]
    above = re.search(r"一课.上(.)", analysis["text"]).group(1)

    data_dir = tempfile.mkdtemp(prefix="dlr-cases-e2e-")
    session = GuiSession(args.gui, args=["--memory-settings", "--at", MOMENT],
                         extra_env={"DLR_DATA_DIR": data_dir})
    try:
        with session as s:
            def shot(name, acc=None):
                if args.shots:
                    os.makedirs(args.shots, exist_ok=True)
                    time.sleep(0.4)
                    s.screenshot(os.path.join(args.shots, name), acc)

            def set_text(acc, text):
                acc.queryEditableText().setTextContents(text)
                time.sleep(0.2)

            def case_window():
                return s.find("dialog", "案例", timeout=10)

            def fill_and_save(window, title, text=None):
                set_text(s.find("text", "标题", root=window), title)
                if text is not None:
                    set_text(s.find("text", "内容", root=window), text)
                s.click(s.find("push button", "保存", root=window))
                s.atspi  # noqa: B018 - keep the bus alive between the steps
                time.sleep(0.6)

            main_window = s.find("frame", "Varnel大六壬(专业版 5.30)")
            s.find("text", "课盘")
            s.press(s.find("page tab", "案例"))
            grid = s.find("table", "案例列表", showing=True)

            def rows(table=None):
                return (table or grid).queryTable().nRows

            def cell(r, c, table=None):
                return (table or grid).queryTable().getAccessibleAt(r, c).name

            def row_titles(table=None, column=2):
                return [cell(r, column, table) for r in range(rows(table))]

            check("a fresh data directory gives an empty case list", rows() == 0, rows())
            check("Anli.dat was created", os.path.exists(os.path.join(data_dir, "Anli.dat")))

            # 添加 from the case page: the chart's pair, no title, no text.
            s.click(s.find("push button", "添加", showing=True))
            w = case_window()
            combos = s.find_all("combo box", root=w)
            names = sorted(c.name for c in combos)
            check("添加 opens the case window on the chart's pair", names == sorted([pillar, above]),
                  names)
            memo = s.find("text", "内容", root=w)
            check("添加 leaves the text empty", s.text(memo) == "", s.text(memo))
            shot("case-window.png", w)
            # Saving without a title is refused and keeps the window open.
            s.click(s.find("push button", "保存", root=w))
            box = s.find("alert", "提示", timeout=5)
            check("保存 without a title says so",
                  any(a.name == "请输入标题。" for a in s.find_all("label", root=box)),
                  [a.name for a in s.find_all("label", root=box)])
            s.click(s.find("push button", "确定", root=box))
            fill_and_save(w, "alpha", "first")
            check("the case window closed with 保存", not s.find_all("dialog", "案例"))
            check("添加 lists the new case", row_titles() == ["alpha"], row_titles())

            # 保存 from the chart page: the chart text in the memo.
            s.press(s.find("page tab", "大六壬"))
            s.click(s.find("push button", "保存", showing=True))
            w = case_window()
            memo = s.find("text", "内容", root=w)
            check("保存 fills the memo with the chart text",
                  normalise(s.text(memo)) == normalise(chart_text),
                  f"\n--- memo\n{s.text(memo)}\n--- dlr cast\n{chart_text}")
            fill_and_save(w, "beta")

            # A third case of another pair.
            s.press(s.find("page tab", "案例"))
            s.click(s.find("push button", "添加", showing=True))
            w = case_window()
            # The harness's pick_combo focuses the largest window: the main window.
            wid = s.window_id("案例")
            for combo, item in ((s.find("combo box", pillar, root=w), "癸亥"),
                                (s.find("combo box", above, root=w), "子")):
                items = [a.name for a in s.find_all("list item", root=combo)]
                s.focus_window(wid)
                s.press(combo, settle=0.4)
                s.keys("Home", *(["Down"] * items.index(item)), "Return", delay_ms=15)
                time.sleep(0.6)
                check(f"the case window's combo shows {item}", combo.name == item, combo.name)
            fill_and_save(w, "gamma", "third")
            pillars = [cell(r, 0) for r in range(rows())]
            check("three cases, the two of one pair side by side",
                  sorted(pillars) == sorted([pillar, pillar, "癸亥"])
                  and pillars.index(pillar) + 1 == pillars.index(pillar, pillars.index(pillar) + 1),
                  pillars)
            shot("case-tab.png", main_window)

            # The filter narrows to the current case's pair and back.
            s.click(s.find("table cell", "alpha", root=grid))
            s.click(s.find("push button", "筛选", showing=True))
            check("筛选 narrows to the pair", sorted(row_titles()) == ["alpha", "beta"],
                  row_titles())
            s.click(s.find("push button", "取消筛选", showing=True))
            check("取消筛选 shows every case", rows() == 3, row_titles())
            s.find("push button", "筛选", showing=True)

            # 修改 by double-click.
            target = s.find("table cell", "alpha", root=grid)
            ext = target.queryComponent().getExtents(s.atspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", "--sync", str(ext.x + ext.width // 2),
                            str(ext.y + ext.height // 2), "click", "--repeat", "2", "1"],
                           env=s.env, check=True)
            w = case_window()
            title = s.find("text", "标题", root=w)
            check("double-click opens the case", s.text(title) == "alpha", s.text(title))
            fill_and_save(w, "alpha2")
            check("修改 stores the new title", "alpha2" in row_titles(), row_titles())

            # The analysis window.
            s.press(s.find("page tab", "大六壬"))
            s.click(s.find("push button", "分析", showing=True))
            fenxi = s.find("dialog", "分析", timeout=10)
            heading = s.find("label", analysis["heading"], root=fenxi, timeout=5)
            check("the analysis heading equals dlr analysis", heading is not None)
            text = s.find("text", "分析内容", root=fenxi)
            check("the analysis text equals dlr analysis",
                  normalise(s.text(text)) == normalise(analysis["text"]),
                  f"\n--- window\n{s.text(text)}\n--- dlr analysis\n{analysis['text']}")
            related = s.find("table", "相关案例", root=fenxi)
            check("the related cases are the chart's pair",
                  sorted(row_titles(related, 0)) == ["alpha2", "beta"], row_titles(related, 0))
            shot("analysis-window.png", fenxi)
            s.click(s.find("push button", "关闭", root=fenxi))
            s.press(s.find("page tab", "案例"))
            check("closing the analysis window switches the filter off", rows() == 3,
                  row_titles())

            # 删除: 否 keeps the case, 是 deletes it.
            s.click(s.find("table cell", "gamma", root=grid))
            s.click(s.find("push button", "删除", showing=True))
            box = s.find("alert", "删除", timeout=5)
            shot("delete-confirmation.png", box)
            s.click(s.find("push button", "否", root=box))
            check("否 keeps the case", rows() == 3, row_titles())
            s.click(s.find("push button", "删除", showing=True))
            box = s.find("alert", "删除", timeout=5)
            s.click(s.find("push button", "是", root=box))
            check("是 deletes the case", sorted(row_titles()) == ["alpha2", "beta"], row_titles())

            status = s.close_window(s.window_id("Varnel"))
            check("closing the window ends the program", status == 0,
                  f"{status}\n{s.program_output()[-6000:]}")

        dump = dlr("db", "dump", os.path.join(data_dir, "Anli.dat"), "--table", "Anli", "--json")
        records = [json.loads(line) for line in dump.splitlines() if line.strip()]
        got = sorted((r["ri"], r["gan"], r["title"], normalise(r["text"])) for r in records)
        want = sorted([(pillar, above, "alpha2", "first"),
                       (pillar, above, "beta", normalise(chart_text))])
        check("Anli.dat holds exactly the expected records", got == want, f"{got}\n{want}")
        if records:
            beta = [r for r in records if r["title"] == "beta"]
            check("the chart text is stored with CR LF line ends",
                  beta and beta[0]["text"] == chart_text.removesuffix("\n").replace("\n", "\r\n"),
                  beta)
    except Exception:  # noqa: BLE001 - reported as a failed check
        traceback.print_exc()
        checks.append(False)
    finally:
        shutil.rmtree(data_dir, ignore_errors=True)

    passed = sum(1 for c in checks if c)
    failed = len(checks) - passed
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

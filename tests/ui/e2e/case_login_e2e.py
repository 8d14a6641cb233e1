"""End-to-end test of an encrypted case library in the desktop program: the real dlr-gui under
Xvfb, driven through AT-SPI, on an encrypted Anli.dat made with `dlr db`.

The "Database Login" dialog names the file; a wrong password says "Access denied" and asks
again; cancelling starts the program without the case library (the chart works, the case page
says why and offers 重试); 重试 asks again and the right password lists the case.
Prints "N passed, N failed" and exits non-zero on failure.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_session import GuiSession  # noqa: E402

PASSWORD = "secret"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gui", required=True)
    parser.add_argument("--dlr", required=True)
    parser.add_argument("--shots", default=os.environ.get("DLR_E2E_SHOTS"),
                        help="folder for a screenshot of the dialog")
    args = parser.parse_args()

    checks = []

    def check(name, ok, detail=""):
        checks.append(bool(ok))
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)), flush=True)

    data_dir = tempfile.mkdtemp(prefix="dlr-login-e2e-")
    case_file = os.path.join(data_dir, "Anli.dat")

    def dlr(*argv, stdin=None):
        subprocess.run([args.dlr, *argv], input=stdin, capture_output=True, text=True,
                       check=True)

    dlr("db", "create", case_file, "--encrypt", "Blowfish", "--password", PASSWORD)
    dlr("db", "create-table", case_file, "Anli", "ri:String:4", "gan:String:2",
        "title:String:100", "text:Memo")
    dlr("db", "create-index", case_file, "Anli", "Index", "ri", "gan")
    dlr("db", "insert", case_file, "--table", "Anli", "--password", PASSWORD,
        stdin='{"ri":"甲子","gan":"子","title":"locked","text":"x"}\n')

    session = GuiSession(args.gui, args=["--memory-settings", "--at", "2021-06-15T10:30",
                                         "--data-dir", data_dir])
    try:
        with session as s:
            def login(password):
                """Answers the dialog with the keyboard: the password field has the focus, OK
                is the default button, Escape cancels. Returns the file the dialog names."""
                wid = s.window_id("Database Login", timeout=15)
                dialog = s.find("dialog", "Database Login", timeout=15, showing=True)
                shown = s.text(s.find("text", "Database", root=dialog))
                # The keyboard follows the pointer under a bare X server.
                subprocess.run(["xdotool", "mousemove", "--window", str(wid), "5", "5"],
                               env=s.env, check=True)
                time.sleep(0.3)
                if password is None:
                    s.keys("Escape")
                else:
                    s.keys(*list(password), "Return", delay_ms=20)
                time.sleep(0.6)
                return shown

            shown = login("wrong")
            check("the dialog names the case file", shown == case_file, shown)
            dialog = s.find("dialog", "Database Login", timeout=15)
            denied = s.find("label", "Access denied", root=dialog, showing=True)
            check("a wrong password says Access denied and asks again", denied is not None)
            if args.shots:
                os.makedirs(args.shots, exist_ok=True)
                s.screenshot(os.path.join(args.shots, "login-dialog.png"), dialog)
            login(None)

            main_window = s.find("frame", "Varnel大六壬(专业版 5.30)", timeout=15)
            memo = s.find("text", "课盘")
            check("the chart works without the case library", "2021年6月15日" in s.text(memo))
            s.press(s.find("page tab", "案例"))
            retry = s.find("push button", "重试", showing=True)
            check("the case page offers 重试", retry is not None)
            if args.shots:
                s.screenshot(os.path.join(args.shots, "case-page-cancelled.png"), main_window)
            s.click(retry)
            login(PASSWORD)
            grid = s.find("table", "案例列表", showing=True, timeout=10)
            table = grid.queryTable()
            check("重试 with the right password lists the case",
                  table.nRows == 1 and table.getAccessibleAt(0, 2).name == "locked",
                  table.nRows)
            status = s.close_window(s.window_id("Varnel"))
            check("closing the window ends the program", status == 0,
                  f"{status}\n{s.program_output()[-6000:]}")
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

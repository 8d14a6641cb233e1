"""Drive the desktop program as assistive technology does, on a private X display.

A GuiSession starts its own Xvfb, D-Bus session bus and AT-SPI bus (with the registry daemon),
then the program under test with Qt's accessibility switched on; it finds widgets by role and
name through AT-SPI, presses buttons, toggles radio buttons and check boxes, picks combo-box
items, reads texts, takes screenshots and closes windows the way a user does. stop() ends every
process the session started, by process id (also when the test failed), and removes its
temporary folders. Use it as a context manager.

Needs Debian's /usr/bin/python3 with python3-pyatspi, python3-xlib, xvfb, dbus-daemon,
at-spi2-core, xdotool and imagemagick (import). One session per process: libatspi keeps the
first accessibility bus it connects to.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

ATSPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class GuiError(AssertionError):
    pass


def _wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise GuiError(f"timed out waiting for {what}")
        time.sleep(0.05)


class GuiSession:
    def __init__(self, program, args=(), app_name=None, extra_env=None, width=1280, height=1024):
        self.program = program
        self.args = list(args)
        self.app_name = app_name
        self.extra_env = dict(extra_env or {})
        self.size = (width, height)
        self.procs = []  # (name, Popen), in start order
        self.tmp = None
        self.env = None
        self.app_proc = None
        self._pyatspi = None

    # ---- lifecycle ----

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _spawn(self, name, argv, **kw):
        proc = subprocess.Popen(argv, env=self.env, start_new_session=True, **kw)
        self.procs.append((name, proc))
        return proc

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="dlr-gui-e2e-")
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        self.config_home = os.path.join(self.tmp, "config")
        os.mkdir(self.config_home)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.tmp,
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": self.config_home,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QPA_PLATFORM": "xcb",
            "NO_AT_BRIDGE": "0",
        }
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                self.env[key] = os.environ[key]
        self.env.update(self.extra_env)
        try:
            # Xvfb picks a free display itself and writes its number once it accepts clients.
            read_fd, write_fd = os.pipe()
            self._spawn("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                        pass_fds=(write_fd,))
            os.close(write_fd)
            with os.fdopen(read_fd) as f:
                number = f.readline().strip()
            if not number:
                raise GuiError("Xvfb did not start")
            self.env["DISPLAY"] = f":{number}"
            dbus = self._spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork",
                                               "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            address = dbus.stdout.readline().strip()
            if not address:
                raise GuiError("dbus-daemon printed no address")
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            self._spawn("at-spi-bus-launcher", [ATSPI_BUS_LAUNCHER, "--launch-immediately"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # libatspi reads these when it first connects, in this process.
            for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
                os.environ[key] = self.env[key]
            time.sleep(0.3)
            # Files, not pipes: a long report at exit (a sanitizer's) must never block the program.
            self.app_log = os.path.join(self.tmp, "program.log")
            self._app_log_file = open(self.app_log, "w")
            self.app_proc = self._spawn("program", [self.program] + self.args,
                                        stdout=self._app_log_file, stderr=subprocess.STDOUT)
            self.app()
        except BaseException:
            self.stop()
            raise

    def _descendants_and_markers(self):
        """Processes this session started: descendants of its processes, and any process whose
        environment carries this session's private runtime folder (the registry daemon)."""
        roots = {p.pid for _, p in self.procs}
        parents = {}
        marked = set()
        marker = ("XDG_RUNTIME_DIR=" + self.env["XDG_RUNTIME_DIR"]).encode() if self.env else None
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            pid = int(entry)
            try:
                with open(f"/proc/{pid}/stat", "rb") as f:
                    stat = f.read()
                parents[pid] = int(stat[stat.rindex(b")") + 2:].split()[1])
                if marker:
                    with open(f"/proc/{pid}/environ", "rb") as f:
                        if marker in f.read().split(b"\0"):
                            marked.add(pid)
            except (OSError, ValueError):
                continue
        found = set()
        for pid in parents:
            p = pid
            for _ in range(64):
                if p in roots:
                    found.add(pid)
                    break
                p = parents.get(p, 0)
                if p <= 1:
                    break
        return (found | marked) - roots - {os.getpid()}

    def stop(self):
        extra = set()
        try:
            extra = self._descendants_and_markers()
        except Exception:  # noqa: BLE001 - stopping must go on
            pass
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(timeout=3)
        for pid in extra:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        for name, proc in self.procs:
            for stream in (proc.stdout, proc.stderr):
                if stream:
                    stream.close()
        self.procs = []
        if getattr(self, "_app_log_file", None):
            self._app_log_file.close()
            self._app_log_file = None
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    def program_output(self):
        """What the program wrote to its standard output and error so far."""
        try:
            with open(self.app_log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except (OSError, AttributeError):
            return ""

    # ---- AT-SPI ----

    @property
    def atspi(self):
        if self._pyatspi is None:
            import pyatspi  # noqa: PLC0415 - only after the bus variables are set
            self._pyatspi = pyatspi
        return self._pyatspi

    def app(self, timeout=15):
        def look():
            if self.app_proc.poll() is not None:
                raise GuiError(f"program ended with status {self.app_proc.returncode}: "
                               f"{self.program_output()}")
            desktop = self.atspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is None:
                    continue
                try:
                    if a.get_process_id() == self.app_proc.pid:
                        return a if a.childCount > 0 else None
                except Exception:  # noqa: BLE001
                    continue
            return None
        return _wait_for(look, timeout, "the program on the accessibility bus")

    def _walk(self, root):
        stack = [root]
        while stack:
            a = stack.pop()
            if a is None:
                continue
            yield a
            try:
                n = a.childCount
            except Exception:  # noqa: BLE001
                continue
            for i in reversed(range(n)):
                try:
                    stack.append(a.getChildAtIndex(i))
                except Exception:  # noqa: BLE001
                    pass

    def find_all(self, role=None, name=None, root=None, showing=False):
        root = root or self.app()
        out = []
        for a in self._walk(root):
            try:
                if role is not None and a.getRoleName() != role:
                    continue
                if name is not None and a.name != name:
                    continue
                if showing and not a.getState().contains(self.atspi.STATE_SHOWING):
                    continue
            except Exception:  # noqa: BLE001
                continue
            out.append(a)
        return out

    def find(self, role=None, name=None, root=None, timeout=5, showing=False):
        return _wait_for(lambda: next(iter(self.find_all(role, name, root, showing)), None),
                         timeout, f"{role} {name!r}")

    def find_labelled(self, label, role="combo box", root=None, timeout=5):
        """The control of `role` whose LABELLED_BY relation names a label with text `label`."""
        def look():
            for a in self.find_all(role, root=root):
                for rel in a.getRelationSet():
                    if rel.getRelationType() != self.atspi.RELATION_LABELLED_BY:
                        continue
                    for i in range(rel.getNTargets()):
                        if rel.getTarget(i).name == label:
                            return a
            return None
        return _wait_for(look, timeout, f"{role} labelled {label!r}")

    def do_action(self, acc, names=("Press",)):
        action = acc.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in names:
                action.doAction(i)
                return
        raise GuiError(f"{acc.getRoleName()} {acc.name!r} has none of the actions {names}")

    def press(self, acc, settle=0.4):
        self.do_action(acc, ("Press", "press", "click"))
        time.sleep(settle)

    def click(self, acc, settle=0.4):
        """Clicks the middle of the widget with the pointer. Use it for a button that opens a
        modal dialog: the program answers an accessibility action only after the dialog ends."""
        ext = acc.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        x, y = ext.x + ext.width // 2, ext.y + ext.height // 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       env=self.env, check=True)
        time.sleep(settle)

    def toggle(self, acc, settle=0.3):
        self.do_action(acc, ("Toggle", "toggle", "Press", "press"))
        time.sleep(settle)

    def is_checked(self, acc):
        return acc.getState().contains(self.atspi.STATE_CHECKED)

    def text(self, acc):
        t = acc.queryText()
        return t.getText(0, -1)

    def windows(self):
        """The program's mapped top-level X windows as (id, title, width * height)."""
        from Xlib import X, display as xdisplay  # noqa: PLC0415
        d = xdisplay.Display(self.env["DISPLAY"])
        try:
            pid_atom = d.intern_atom("_NET_WM_PID")
            name_atom = d.intern_atom("_NET_WM_NAME")
            utf8 = d.intern_atom("UTF8_STRING")
            out = []
            for w in d.screen().root.query_tree().children:
                try:
                    if w.get_attributes().map_state != X.IsViewable:
                        continue
                    pid = w.get_full_property(pid_atom, X.AnyPropertyType)
                    if not pid or pid.value[0] != self.app_proc.pid:
                        continue
                    name = w.get_full_property(name_atom, utf8)
                    title = name.value.decode("utf-8", "replace") if name else ""
                    g = w.get_geometry()
                    out.append((w.id, title, g.width * g.height))
                except Exception:  # noqa: BLE001 - a window may vanish meanwhile
                    continue
            return out
        finally:
            d.close()

    def window_id(self, title=None, timeout=5):
        """The X window id of the program's largest mapped window whose title starts with
        `title` (default: any)."""
        def look():
            found = [w for w in self.windows() if title is None or w[1].startswith(title)]
            return max(found, key=lambda w: w[2])[0] if found else None
        return _wait_for(look, timeout, f"a visible window titled {title!r}")

    def focus_window(self, wid=None):
        wid = wid or self.window_id()
        subprocess.run(["xdotool", "windowraise", str(wid), "windowfocus", "--sync", str(wid)],
                       env=self.env, capture_output=True)

    def keys(self, *keys, delay_ms=60):
        subprocess.run(["xdotool", "key", "--delay", str(delay_ms)] + list(keys), env=self.env,
                       check=True)

    def pick_combo(self, combo, item_text, settle=0.5):
        """Selects the item `item_text` of `combo` as a user does with the keyboard: open the
        pop-up, move to the item, press Return. Returns the combo's name afterwards."""
        items = [a.name for a in self.find_all("list item", root=combo)]
        if item_text not in items:
            raise GuiError(f"combo {combo.name!r} has no item {item_text!r}")
        index = items.index(item_text)
        self.focus_window()
        self.press(combo, settle=0.4)
        self.keys("Home", *(["Down"] * index), "Return", delay_ms=15)
        _wait_for(lambda: combo.name == item_text, 5, f"combo showing {item_text!r}")
        time.sleep(settle)
        return combo.name

    def _send_delete(self, wid):
        from Xlib import X, display as xdisplay, protocol  # noqa: PLC0415
        d = xdisplay.Display(self.env["DISPLAY"])
        try:
            win = d.create_resource_object("window", wid)
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=win, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            win.send_event(event, event_mask=X.NoEventMask)
            d.flush()
        finally:
            d.close()

    def _stacks(self):
        """The program's thread stacks, when gdb is there: what it hangs in."""
        gdb = shutil.which("gdb")
        if not gdb or self.app_proc.poll() is not None:
            return ""
        r = subprocess.run([gdb, "-p", str(self.app_proc.pid), "-batch", "-ex",
                            "thread apply all bt 30"], capture_output=True, text=True, timeout=60)
        return "\n--- stacks\n" + r.stdout[-8000:]

    def close_window(self, wid=None, timeout=60):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW) and waits for
        the program to end; returns its exit status. The request is repeated once if the
        program is still there after a while (a busy program may be in a nested event loop)."""
        wid = wid or self.window_id()
        self._send_delete(wid)
        try:
            self.app_proc.wait(timeout=min(15, timeout))
        except subprocess.TimeoutExpired:
            try:
                self._send_delete(wid)
            except Exception:  # noqa: BLE001 - the window may be gone already
                pass
            try:
                self.app_proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired as e:
                raise GuiError("the program did not end after its window was closed: "
                               + self.program_output()[-4000:] + self._stacks()) from e
        return self.app_proc.returncode

    def screenshot(self, path, acc=None):
        """Writes a PNG of the screen, or of the part of it that the accessible `acc` (a window,
        a dialog or any widget) covers. Cropping the screen shows what a user sees, also where
        windows overlap."""
        argv = ["import", "-window", "root"]
        if acc is not None:
            e = acc.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
            argv += ["-crop", f"{e.width}x{e.height}+{e.x}+{e.y}", "+repage"]
        subprocess.run(argv + [path], env=self.env, check=True, capture_output=True)
        return path

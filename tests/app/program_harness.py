"""The harness of the tests that drive the real program under their own virtual display.

Each start of the program gets its own HOME and XDG folders; keys go through the X server's
test extension (xdotool) to the active window only, windows are found and closed through the
window manager (wmctrl, openbox), and every wait is on a condition with a time-out: inotify on the
runs' folders, the virtual display's window events and the ends of the started programs wake it.
Every process started here is remembered and ended by its pid; a watchdog ends the whole test with
a report before the test runner's time-out.

Use: `configure(kat, seconds)` once, then `run_isolated` for each sub-test inside a `Display`,
and `finish()` for the verdict.
"""
import ctypes
import glob
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zlib

# The program under test; set by configure().
KAT = None
# The whole test ends with a failure once this many seconds have passed since its start.
TOTAL_SECONDS = 840
STARTED = time.monotonic()
# The longest a single wait lasts: a slow machine with other tests running may take minutes to
# start the program or show a window. Waits that end early when what they wait for has
# happened; a wait never runs past the whole test's deadline.
WAIT = 240
failures = []
# Every process started here (displays, window managers, event watchers, the program), ended
# when the test ends.
started_processes = []
# The runs of the sub-test that runs now: their logs are shown when it fails.
current_runs = []
# Set once the watchdog ends the test: nothing is started any more.
expired = threading.Event()
# The homes the runs made: removed at the end when every check passed, kept for a look otherwise.
homes = []




def configure(kat, total_seconds=None):
    """Names the program to start and, when given, the seconds the whole test may take."""
    global KAT, TOTAL_SECONDS
    KAT = os.path.abspath(kat)
    if total_seconds is not None:
        TOTAL_SECONDS = float(total_seconds)


def program_version(version_header):
    """The program's version, as the VERSION[] string of its Version.h names it."""
    return re.search(r'VERSION\[\] = "([^"]+)"', open(version_header).read()).group(1)


def prepare_artifacts(tools, folder):
    """Whether every one of the tools is installed (a failure naming those that are not is
    printed otherwise); when they are, makes the folder for the steps' screenshots and removes
    the screenshots (PNG files) a former run left there."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print("FAIL: not installed (scripts/packages.txt lists them): %s" % ", ".join(missing))
        return False
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.endswith(".png"):
            os.remove(os.path.join(folder, old))
    return True


def make_home():
    home = tempfile.mkdtemp(prefix="kat-program-")
    homes.append(home)
    return home


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def spawn(*args, **kwargs):
    """subprocess.Popen, the process remembered so that it is ended when the test ends."""
    if expired.is_set():
        # The watchdog is ending the test: this thread waits, without end, for the process's.
        threading.Event().wait()
    proc = subprocess.Popen(*args, **kwargs)
    started_processes.append(proc)
    return proc


def end_processes(processes):
    """Ends the processes still running (SIGTERM, then SIGKILL after 5 s) and reaps them."""
    for proc in processes:
        if proc.poll() is None:
            try:
                proc.terminate()
            except OSError:
                pass
    for proc in processes:
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def tail(text, lines=25):
    return "\n".join(text.splitlines()[-lines:])


def show_runs(runs):
    """The end of the log and of standard error of each run, for a failure's report."""
    for run in runs:
        if run.proc is None:
            continue
        print("---- the program's log (%s), last lines:" % (run.log_path() or "no log file"))
        print(tail(run.log()))
        err = run.stderr_text()
        if err.strip():
            print("---- its standard error, last lines:")
            print(tail(err, 10))
    sys.stdout.flush()


def start_watchdog(name_of_step):
    """Ends the whole test with a failure and ends every process it started when the deadline
    passes, so that a hang is reported here rather than by the test runner's time-out."""
    def expire():
        expired.set()
        print("FAIL: the whole test did not end within %d s (stuck in %s)" %
              (TOTAL_SECONDS, name_of_step()), flush=True)
        try:
            show_runs(list(current_runs)[-2:])
        finally:
            end_processes(list(started_processes))
            os._exit(1)
    timer = threading.Timer(max(TOTAL_SECONDS - (time.monotonic() - STARTED), 0), expire)
    timer.daemon = True
    timer.start()
    return timer


def left():
    """Seconds left until the whole test's deadline."""
    return TOTAL_SECONDS - (time.monotonic() - STARTED)


class Changes:
    """Wakes a waiting test when anything its conditions look at may have changed: a file in a
    watched folder tree (inotify), a window created, mapped, unmapped or a root window property
    changed on the display (an `xev` on the root window), or a started program ending (its
    process descriptor)."""

    IN_EVENTS = 0x2 | 0x4 | 0x8 | 0x80 | 0x100 | 0x200  # modify, attrib, close-write, moves

    def __init__(self):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.inotify = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.inotify < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.roots = []
        self.watched = set()
        self.fds = {self.inotify}
        self.ends = set()

    def watch_tree(self, folder):
        self.roots.append(folder)
        self.refresh()

    def watch_fd(self, fd):
        os.set_blocking(fd, False)
        self.fds.add(fd)

    def forget_fd(self, fd):
        self.fds.discard(fd)

    def watch_end(self, pid):
        """Wakes once when the process ends (its descriptor then stays readable: it is
        dropped after that wake)."""
        fd = os.pidfd_open(pid)
        self.ends.add(fd)
        self.fds.add(fd)

    def refresh(self):
        """Watches every folder below the roots, also those made since the last call."""
        for root in self.roots:
            for folder, _, _ in os.walk(root):
                if folder not in self.watched and self.libc.inotify_add_watch(
                        self.inotify, folder.encode(), self.IN_EVENTS) >= 0:
                    self.watched.add(folder)

    def wait(self, seconds):
        readable, _, _ = select.select(list(self.fds), [], [], max(seconds, 0))
        for fd in readable:
            if fd in self.ends:
                self.ends.discard(fd)
                self.fds.discard(fd)
                os.close(fd)
                continue
            try:
                while os.read(fd, 65536):
                    pass
            except (BlockingIOError, OSError):
                pass
        self.refresh()


CHANGES = Changes()


def wait_until(condition, timeout, poll=None):
    """Checks the condition again at every change it may depend on (and every `poll` seconds,
    when given), until it holds or the time-out passes; returns its last value."""
    deadline = time.monotonic() + min(timeout, max(left(), 0))
    while True:
        value = condition()
        remaining = deadline - time.monotonic()
        if value or remaining <= 0:
            return value
        CHANGES.wait(min(remaining, poll) if poll else remaining)


class Display:
    """A virtual display, by default of 1920 x 1080 (wide enough that no small-screen hint
    appears), and a small window manager on it."""

    def __init__(self, size="1920x1080"):
        self.size = size

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = spawn(
            # -noreset: no reset when the last client leaves, during which a client is refused.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size + "x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        env = dict(os.environ, DISPLAY=self.name)
        # Windows appearing and going, and the window manager announcing itself on the root.
        self.xev = spawn(["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event",
                                     "property"], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
        CHANGES.watch_fd(self.xev.stdout.fileno())
        self.wm = spawn(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        if not wait_until(lambda: subprocess.run(["wmctrl", "-m"], env=env,
                                                 capture_output=True).returncode == 0, WAIT):
            raise RuntimeError("the window manager did not start")
        return self

    def __exit__(self, *exc):
        CHANGES.forget_fd(self.xev.stdout.fileno())
        end_processes((self.wm, self.xev, self.xvfb))


class Run:
    """One start of the program in a fresh home."""

    def __init__(self, display, config_home=None):
        self.home = make_home()
        self.env = dict(os.environ, DISPLAY=display.name, HOME=self.home, LANG="C.UTF-8",
                        LC_ALL="C.UTF-8",
                        XDG_CONFIG_HOME=config_home or os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        self.env.pop("WAYLAND_DISPLAY", None)
        # Links never reach a real browser or mail program.
        bin_dir = os.path.join(self.home, "bin")
        os.makedirs(bin_dir)
        for tool in ("xdg-open", "xdg-email"):
            path = os.path.join(bin_dir, tool)
            with open(path, "w") as f:
                f.write('#!/bin/sh\nprintf "%s\\n" "$*" >> "$HOME/launched.txt"\n')
            os.chmod(path, 0o755)
        self.env["PATH"] = bin_dir + ":" + os.environ["PATH"]
        self.cfg = os.path.join(self.env["XDG_CONFIG_HOME"], "ka")
        self.proc = None
        current_runs.append(self)
        CHANGES.watch_tree(self.home)
        if config_home:
            CHANGES.watch_tree(config_home)

    def seed(self, prefs=None, hotkeys=None):
        os.makedirs(self.cfg, mode=0o700, exist_ok=True)
        if prefs is not None:
            with open(os.path.join(self.cfg, "prefs.pref"), "wb") as f:
                f.write(prefs)
        if hotkeys is not None:
            with open(os.path.join(self.cfg, "hotkeys.pref"), "wb") as f:
                f.write(hotkeys)

    def start(self, *args, cwd=None):
        self.check_stderr()
        self.stderr = open(os.path.join(self.home, "stderr.txt"), "w+")
        self.stderr_checked = False
        self.started_at = time.monotonic()
        self.proc = spawn([KAT, *args], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr, cwd=cwd)
        # Readable once the program has ended.
        CHANGES.watch_end(self.proc.pid)
        return self.proc.pid

    def log_path(self):
        found = glob.glob(os.path.join(self.cfg, "logs", "log_*_%d.txt" % self.proc.pid))
        return found[0] if found else None

    def log(self):
        path = self.log_path()
        return open(path, encoding="utf-8", errors="replace").read() if path else ""

    def wait_started(self, timeout=WAIT):
        ok = wait_until(lambda: "kat start finished" in self.log() or
                        self.proc.poll() is not None, timeout)
        ok = ok and self.proc.poll() is None
        if not check(ok, "the program reached 'kat start finished'"):
            print(self.log(), self.stderr_text(), sep="\n")
        return ok

    def stderr_text(self):
        self.stderr.flush()
        self.stderr.seek(0)
        return self.stderr.read()

    def window(self, name, timeout=WAIT):
        """The id of a visible window of the program whose name matches, or None."""
        def find():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                  str(self.proc.pid), "--name", name], env=self.env,
                                 capture_output=True, text=True).stdout.split()
            return out[0] if out else None
        return wait_until(find, timeout)

    def titled(self, title, timeout=WAIT):
        """The id of a visible window of the program titled exactly `title`, or None when none
        shows within the time."""
        return self.window("^" + re.escape(title) + "$", timeout)

    def xdo(self, *args):
        return xtool(["xdotool", *args], self.env)

    def pointer_away(self):
        """Moves the pointer to the screen's top left corner, off the program's windows: nothing
        under it shows a hover colour or a tooltip in the screenshots."""
        self.xdo("mousemove", "0", "0")

    def click(self, point, away=False):
        """Moves the pointer to the point (x, y) on the screen and clicks its first button there;
        with `away` the pointer then leaves at once (see `pointer_away`)."""
        self.xdo("mousemove", str(point[0]), str(point[1]), "click", "1",
                 *(("mousemove", "0", "0") if away else ()))

    def activate(self, window):
        """Asks the window manager to activate the window (again every few seconds) and waits
        until it is the active window; False when it did not become active in time or the
        program ended."""
        asked = [0.0]

        def active():
            if self.proc.poll() is not None:
                return "ended"
            if self.xdo("getactivewindow").stdout.strip() == str(window):
                return "active"
            if time.monotonic() - asked[0] >= 3:
                self.xdo("windowactivate", str(window))
                asked[0] = time.monotonic()
            return None
        return check(wait_until(active, WAIT, poll=1) == "active",
                     "the window %s becomes the active window" % window)

    def wait_exit(self, timeout=WAIT):
        try:
            return self.proc.wait(max(min(timeout, left()), 1))
        except subprocess.TimeoutExpired:
            check(False, "the program ended within %d s" % timeout)
            self.show_still_running()
            self.proc.kill()
            return self.proc.wait()

    def show_still_running(self):
        """Prints what a program that did not end shows and where its threads wait: the
        display's windows, a screenshot in the run's home (kept, as a check failed) and gdb's
        stacks of its threads."""
        windows = subprocess.run(["wmctrl", "-l"], env=self.env, capture_output=True,
                                 text=True).stdout
        print("---- the windows on the display:\n" + windows.rstrip(), flush=True)
        print("---- the screen: %s" % screenshot(self, "still-running"), flush=True)
        try:
            stacks = subprocess.run(["gdb", "-nx", "-batch", "-p", str(self.proc.pid), "-ex",
                                     "set pagination off", "-ex", "thread apply all bt 40"],
                                    capture_output=True, text=True, timeout=120).stdout
        except (OSError, subprocess.TimeoutExpired) as error:
            stacks = "(gdb gave none: %s)" % error
        print("---- the stacks of its threads:\n" + "\n".join(
            line for line in stacks.splitlines() if line.startswith(("#", "Thread", "(gdb"))),
            flush=True)

    def end(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.check_stderr()

    def check_stderr(self):
        """The toolkit's critical warnings tell of a fault of the program: none may appear on
        the standard error of a start (checked once per start)."""
        if self.proc is None or getattr(self, "stderr_checked", True):
            return
        self.stderr_checked = True
        critical = [line for line in self.stderr_text().splitlines() if "-CRITICAL" in line]
        check(not critical, "no critical warning on standard error (got: %s)" %
              "; ".join(critical[:3]))

    def lock_file(self):
        return os.path.join(self.cfg, "autosave", "%d.lock" % self.proc.pid)


def xtool(command, env):
    """Runs an X tool (xdotool, wmctrl, xprop); one that hangs counts as one that found
    nothing."""
    try:
        return subprocess.run(command, env=env, capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(command, 1, "", "timed out")


def mode(path):
    return os.stat(path).st_mode & 0o777


def lines_in_order(text, expected):
    position = 0
    for line in expected:
        found = text.find(line, position)
        if found < 0:
            return line
        position = found + len(line)
    return None


def instances_found(log, *pids):
    """Whether a start's list of running instances names every one of the pids; other tests
    may run the program at the same time, so the list may name more."""
    for listed in re.findall(r"Running kat instances found: ([0-9 ]*)", log):
        if all(str(pid) in listed.split() for pid in pids):
            return True
    return False


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]



def lock_entries(path):
    return dict(line.split("=", 1) for line in open(path).read().splitlines())


def stacking(run):
    """The client windows of the display from bottom to top, as the window manager stacks them
    (_NET_CLIENT_LIST_STACKING), as decimal ids."""
    out = xtool(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], run.env).stdout
    return [str(int(window, 16)) for window in re.findall(r"0x[0-9a-fA-F]+", out)]


class Image:
    """A screenshot: `width` x `height` pixels of 4 bytes (blue, green, red, unused)."""

    def __init__(self, width, height, raw):
        self.width, self.height, self.raw = width, height, raw

    def pixel(self, x, y):
        """The (red, green, blue) of a pixel."""
        at = (y * self.width + x) * 4
        return self.raw[at + 2], self.raw[at + 1], self.raw[at]

    def area(self, box):
        """The pixels of the box (left, top, right, bottom; right and bottom excluded) as
        bytes, for comparing two screenshots."""
        left, top, right, bottom = box
        return b"".join(self.raw[(y * self.width + left) * 4:(y * self.width + right) * 4]
                        for y in range(top, bottom))

    def find_colour(self, colour, box=None):
        """The bounding box (left, top, right, bottom) of the pixels of exactly this (red,
        green, blue) colour inside the box (the whole screen by default); None when none has
        it."""
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        pattern = bytes((colour[2], colour[1], colour[0]))
        found = None
        for y in range(top, bottom):
            row = self.raw[(y * self.width + left) * 4:(y * self.width + right) * 4]
            first = last = None
            at = row.find(pattern)
            while at >= 0:
                if at % 4 == 0:
                    first = at // 4 if first is None else first
                    last = at // 4
                at = row.find(pattern, at + 1)
            if first is None:
                continue
            x0, x1 = left + first, left + last + 1
            found = ((x0, y, x1, y + 1) if found is None else
                     (min(found[0], x0), found[1], max(found[2], x1), y + 1))
        return found

    def count(self, test, box):
        """How many pixels of the box pass test(red, green, blue)."""
        left, top, right, bottom = box
        counted = 0
        for y in range(top, bottom):
            row = self.raw[(y * self.width + left) * 4:(y * self.width + right) * 4]
            for at in range(0, len(row), 4):
                if test(row[at + 2], row[at + 1], row[at]):
                    counted += 1
        return counted

    def save(self, path):
        rows = bytearray()
        for y in range(self.height):
            row = self.raw[y * self.width * 4:(y + 1) * self.width * 4]
            rows.append(0)
            line = bytearray(self.width * 3)
            line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
            rows += line

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(
                ">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
        return path


def grab(run):
    """The whole screen of the run's display as an Image; None when it could not be read."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDestroyImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(run.env["DISPLAY"].encode())
    if not display:
        return None
    try:
        width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
        image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, width, height,
                              0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            return None
        # XImage: width, height, xoffset, format (4 ints), then the data pointer; 32 bits per
        # pixel on a 24-bit screen, blue first.
        data = ctypes.cast(ctypes.c_void_p.from_address(image + 16).value,
                           ctypes.POINTER(ctypes.c_ubyte * (width * height * 4))).contents
        raw = bytes(data)
        x11.XDestroyImage(image)
    finally:
        x11.XCloseDisplay(display)
    return Image(width, height, raw)


def screenshot(run, name, folder=None):
    """Saves the whole screen as a PNG in the folder (by default the run's home, kept when a
    check fails) and returns its path; None when the display could not be read."""
    image = grab(run)
    return image.save(os.path.join(folder or run.home, name + ".png")) if image else None


class Screen:
    """The screenshots of one run: each step's is saved in the folder, numbered in order."""

    def __init__(self, run, prefix, folder):
        self.run, self.prefix, self.folder, self.number = run, prefix, folder, 0

    def shot(self, step=None):
        image = grab(self.run)
        if image is not None and step:
            self.number += 1
            image.save(os.path.join(self.folder, "%s-%02d-%s.png" % (self.prefix, self.number,
                                                                        step)))
        return image


def window_box(run, window):
    """The window's inside on the screen (left, top, right, bottom), as xwininfo tells it."""
    out = subprocess.run(["xwininfo", "-id", window], env=run.env,
                         capture_output=True, text=True).stdout
    values = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", out, re.M))
    x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    return x, y, x + int(values["Width"]), y + int(values["Height"])


def top_windows(run):
    """The ids of the program's top-level windows as the window manager lists them, each with
    its title."""
    found = {}
    for line in xtool(["wmctrl", "-lp"], run.env).stdout.splitlines():
        fields = line.split(None, 4)
        if len(fields) >= 4 and fields[2] == str(run.proc.pid):
            found[str(int(fields[0], 16))] = fields[4] if len(fields) == 5 else ""
    return found


def top_window(run, timeout=WAIT, gone=None):
    """A top-level window of the program without a title (a message box or dialog), as the
    window manager lists them, once the window `gone` (when given) is no longer shown; None when
    none shows within the time or the program ended."""
    def find():
        if run.proc.poll() is not None:
            return "ended"
        if gone is not None and shown(run, gone):
            return None
        untitled = [window for window, title in top_windows(run).items() if not title]
        return untitled[0] if untitled else None
    found = wait_until(find, timeout)
    return None if found == "ended" else found


def new_top_window(run, before, title=None, seconds=WAIT):
    """A top-level window of the program that is not among the ids `before`, as the window
    manager lists them, and whose whole title matches the regular expression `title` when one is
    given; None when none came within the seconds or the program ended."""
    def find():
        if run.proc.poll() is not None:
            return "ended"
        new = [window for window, name in top_windows(run).items() if window not in before and
               (title is None or re.fullmatch(title, name))]
        return new[0] if new else None
    found = wait_until(find, seconds, poll=0.3)
    return None if found == "ended" else found


def shown(run, window):
    """Whether the window is still one of the program's windows on the screen."""
    visible = run.xdo("search", "--onlyvisible", "--pid", str(run.proc.pid), "--name",
                      "").stdout.split()
    return window in visible or window in top_windows(run)


def close_through_window_manager(run, title):
    """Asks the window manager to close the program's window of the title, once a window of
    that title shows: a title the program has just changed (after a save as, say) may reach the
    display after the file that the test waited for. False when no such window shows."""
    window = run.window("^" + re.escape(title) + "$")
    if not check(window is not None, "a window titled '%s' shows to be closed" % title):
        return False
    subprocess.run(["wmctrl", "-i", "-c", hex(int(window))], env=run.env)
    return True


def answer(run, dialog, *keys):
    """Sends the keys to the dialog once it is the active window, then waits until the answered
    dialog has closed (or the program ended)."""
    run.activate(dialog)
    for key in keys:
        run.xdo("key", key)
    check(wait_until(lambda: run.proc.poll() is not None or not shown(run, dialog), WAIT),
          "the dialog answered with %s closes" % "+".join(keys))


def type_path(run, chooser, path):
    """Types the path into the file chooser's location field, once the chooser is the active
    window, and presses Enter; again while the chooser stays (it may still be completing the
    typed path when Enter comes), up to ten times, each waiting up to 5 s for it to close. True
    once the chooser has closed."""
    run.activate(chooser)
    run.xdo("key", "ctrl+l")
    run.xdo("type", "--delay", "40", path)
    for _ in range(10):
        run.xdo("key", "Return")
        if wait_until(lambda: not shown(run, chooser), 5):
            return True
    return False


def launched(run):
    """The links handed to the recording xdg-open and xdg-email, in order."""
    path = os.path.join(run.home, "launched.txt")
    return open(path).read().splitlines() if os.path.exists(path) else []


def message_box(run, logged, timeout=WAIT):
    """The message box shown once start-up has logged what it is about: a top-level window of
    the program without a title, as the window manager lists them."""
    if not wait_until(lambda: logged in run.log() or run.proc.poll() is not None, timeout):
        return None
    return top_window(run, timeout)


class Session:
    """One start of the program in a fresh home (`run`), with its screenshots (`screen`: each
    step's numbered in the folder under the prefix) and its main window once `find_window` found
    it (`window`, and `frame`: its box on the screen). A walk-through's own session sets the
    project's path (`project`) and the main window's title (`title`), and adds its steps."""

    def __init__(self, display, prefix, folder):
        self.run = Run(display)
        self.screen = Screen(self.run, prefix, folder)
        self.project = self.title = None
        self.window = self.frame = None

    def open(self, *args):
        """Starts the program with the arguments, the pointer away from where its windows come,
        and waits for its start to finish and for its main window (`find_window`); False, with
        a failed check, when either does not come."""
        self.run.pointer_away()
        self.run.start(*args)
        return self.run.wait_started() and self.find_window()

    def find_window(self, title=None):
        """Waits for the program's main window of the title (`title` by default), activates it
        and reads its box; False, with a failed check, when it does not show or does not become
        the active window."""
        title = title or self.title
        self.window = self.run.titled(title)
        if not check(self.window is not None, "the main window shows, titled '%s'" % title):
            return False
        if not self.run.activate(self.window):
            return False
        self.frame = window_box(self.run, self.window)
        return True

    def click(self, point, away=False):
        """A click at the point (x, y) on the screen (`Run.click`)."""
        self.run.click(point, away)

    def new_window(self, before, title=None, seconds=WAIT):
        """A top-level window of the program not among `before`, of the title when given
        (`new_top_window`); None when none came."""
        return new_top_window(self.run, before, title, seconds)

    def message_box(self, gone=None):
        """A message box of the program (a top-level window without a title) once the window
        `gone` has closed (`top_window`); None when none shows."""
        return top_window(self.run, gone=gone)

    def save(self, what=None):
        """Ctrl+S in the main window, made the active window first; True once the log tells that
        the project was saved once more, False (a failed check) otherwise."""
        line = "Project saved: " + self.project
        before = self.run.log().count(line)
        self.run.activate(self.window)
        self.run.xdo("key", "ctrl+s")
        return check(wait_until(lambda: self.run.log().count(line) > before, WAIT),
                     ("%s: " % what if what else "") + "Ctrl+S saves the project")

    def close_window(self, what):
        """Closes the main window through the window manager; True when the program then exits
        with 0, False (a failed check) otherwise."""
        close_through_window_manager(self.run, self.title)
        return check(self.run.wait_exit() == 0,
                     "%s: the close through the window manager exits 0" % what)

    def close(self):
        """Ends the program when it still runs, and checks its standard error (`Run.end`)."""
        self.run.end()


def spans(positions, holds, gap=1):
    """The runs of the positions (whole numbers in ascending order: a box's columns or rows) at
    which holds(position) is true, as (first, last) pairs with both ends included; runs at most
    `gap` apart (fewer than `gap` positions between them) are joined into one."""
    found = []
    for at in positions:
        if holds(at):
            if found and at - found[-1][1] <= gap:
                found[-1][1] = at
            else:
                found.append([at, at])
    return [tuple(run) for run in found]


def dark(red, green, blue):
    """Whether a pixel is one of dark type (black text, the cores of its antialiased edges)."""
    return max(red, green, blue) < 90


def run_isolated(name, test, *args):
    """Runs one sub-test: an exception it raises is a failure of its own, the processes it
    started and left running are ended, and when it failed the end of its runs' logs is
    shown."""
    print("--", name, flush=True)
    failed_before = len(failures)
    spawned_before = len(started_processes)
    current_runs.clear()
    try:
        test(*args)
    except Exception:
        check(False, "%s raised an error:\n%s" % (name, traceback.format_exc()))
    finally:
        end_processes(started_processes[spawned_before:])
    if len(failures) > failed_before:
        show_runs(current_runs)
    current_runs.clear()


def run_guarded(body):
    """Runs `body(step)` under the watchdog (`step[0]` names what runs, for its report), ends
    every process started here afterwards, and returns the exit status: 0 when every check
    passed (the runs' homes are then removed), 1 otherwise (they are kept for a look)."""
    step = ["start-up"]
    watchdog = start_watchdog(lambda: step[0])
    # The test runner's own time-out or an interrupt still ends what was started here.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda number, frame: sys.exit("FAIL: ended by signal %d" % number))
    try:
        body(step)
    finally:
        watchdog.cancel()
        end_processes(started_processes)
    print("the whole test took %.0f s" % (time.monotonic() - STARTED))
    if failures:
        print("%d check(s) failed; the runs' homes are kept: %s" % (len(failures), " ".join(homes)))
        return 1
    for home in homes:
        shutil.rmtree(home, ignore_errors=True)
    print("all checks passed")
    return 0

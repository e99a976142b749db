#!/usr/bin/env python3
"""The real program under its own virtual display, with its own HOME and XDG folders.

Starts `kat` as a user would and checks what only the whole program shows: the start-up lines
in their order, the crash-guard lock file, the private folders, the main window with its title
and menus, the end through the window manager's close and through SIGTERM (settings written,
lock file gone), the language choice answered by keys, unknown options and corrupt settings
files, and a settings folder that cannot be made. Every wait is on a condition with a time-out;
only processes started here are ended, by their pid.

Usage: program_test.py <kat> <Version.h>
"""
import glob
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

KAT = sys.argv[1]
VERSION = re.search(r'VERSION\[\] = "([^"]+)"', open(sys.argv[2]).read()).group(1)
TITLE = "New project - ka " + VERSION
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def wait_until(condition, timeout, poll=0.02):
    """Polls the condition until it holds or the time-out passes; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(poll)


class Display:
    """A virtual display of 1920 x 1080 (wide enough that no small-screen hint appears) and a
    small window manager on it."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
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
        self.wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        if not wait_until(lambda: subprocess.run(["wmctrl", "-m"], env=env,
                                                 capture_output=True).returncode == 0, 30):
            raise RuntimeError("the window manager did not start")
        return self

    def __exit__(self, *exc):
        for proc in (self.wm, self.xvfb):
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


class Run:
    """One start of the program in a fresh home."""

    def __init__(self, display, config_home=None):
        self.home = tempfile.mkdtemp(prefix="kat-program-")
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

    def seed(self, prefs=None, hotkeys=None):
        os.makedirs(self.cfg, mode=0o700, exist_ok=True)
        if prefs is not None:
            with open(os.path.join(self.cfg, "prefs.pref"), "wb") as f:
                f.write(prefs)
        if hotkeys is not None:
            with open(os.path.join(self.cfg, "hotkeys.pref"), "wb") as f:
                f.write(hotkeys)

    def start(self, *args):
        self.stderr = open(os.path.join(self.home, "stderr.txt"), "w+")
        self.started_at = time.monotonic()
        self.proc = subprocess.Popen([KAT, *args], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr)
        return self.proc.pid

    def log_path(self):
        found = glob.glob(os.path.join(self.cfg, "logs", "log_*_%d.txt" % self.proc.pid))
        return found[0] if found else None

    def log(self):
        path = self.log_path()
        return open(path, encoding="utf-8", errors="replace").read() if path else ""

    def wait_started(self, timeout=60):
        ok = wait_until(lambda: "ka start finished" in self.log() or
                        self.proc.poll() is not None, timeout)
        ok = ok and self.proc.poll() is None
        if not check(ok, "the program reached 'ka start finished'"):
            print(self.log(), self.stderr_text(), sep="\n")
        return ok

    def stderr_text(self):
        self.stderr.flush()
        self.stderr.seek(0)
        return self.stderr.read()

    def window(self, name, timeout=30):
        """The id of a visible window of the program whose name matches, or None."""
        def find():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                  str(self.proc.pid), "--name", name], env=self.env,
                                 capture_output=True, text=True).stdout.split()
            return out[0] if out else None
        return wait_until(find, timeout, poll=0.1)

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            check(False, "the program ended within %d s" % timeout)
            self.proc.kill()
            return self.proc.wait()

    def end(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def lock_file(self):
        return os.path.join(self.cfg, "autosave", "%d.lock" % self.proc.pid)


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


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


SEEDED = ("LANGUAGE=en\nLAST_VERSION=%s\n" % VERSION).encode()


def test_start_window_and_close(display):
    run = Run(display)
    run.seed(prefs=SEEDED)
    pid = run.start("--noSuchOption", "-u", "127.0.0.1:%d" % closed_port())
    try:
        if not run.wait_started():
            return
        log = run.log()
        check(re.fullmatch(r"log_\d{8}_\d{6}_%d\.txt" % pid, os.path.basename(run.log_path())),
              "the log file is named after date, time and pid")
        missing = lines_in_order(log, [
            "Init CrashGuard", "CrashGuard initialized", "General infos", "ka " + VERSION,
            "prefVersion: " + VERSION, "LOCALE IS", "UPDATE-CHECK PASSED",
            "UPDATE-CHECK PASSED", "Running ka instances found: %d " % pid,
            "ka start finished"])
        check(missing is None, "start-up line in order: %s" % missing)
        check("failed" not in log.lower(), "no line of the start-up says failed")
        check("noSuchOption" in run.stderr_text(), "an unknown option is named on stderr")

        entries = dict(line.split("=", 1) for line in
                       open(run.lock_file()).read().splitlines())
        check(entries.get("LOG_FILE") == run.log_path(), "the lock file names the log file")
        check(re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", entries.get("STARTED", "")),
              "the lock file holds the start time")
        check(set(entries) == {"LOG_FILE", "STARTED", "HOST"},
              "the lock file holds LOG_FILE, STARTED and the host: %s" % sorted(entries))
        check(mode(run.lock_file()) == 0o600, "the lock file is private")
        for folder in ("logs", "autosave", "update"):
            check(mode(os.path.join(run.cfg, folder)) == 0o700, "%s is 0700" % folder)

        window = run.window("^" + re.escape(TITLE) + "$")
        check(window is not None, "the main window shows the title '%s'" % TITLE)
        if window:
            # The menu bar: F10 opens its first menu, a popup window of the program.
            before = set(run.xdo("search", "--onlyvisible", "--pid", str(pid), "--name",
                                 "").stdout.split())
            # Keys go through the X server's test extension to the active window (events sent
            # to a window directly are ignored by the toolkit).
            run.xdo("windowactivate", "--sync", window)
            run.xdo("key", "F10")
            opened = wait_until(lambda: set(run.xdo(
                "search", "--onlyvisible", "--pid", str(pid), "--name", "").stdout.split())
                - before, 10, poll=0.1)
            check(opened, "F10 opens a menu of the menu bar")
            run.xdo("key", "Escape")

        subprocess.run(["wmctrl", "-c", TITLE], env=run.env)
        status = run.wait_exit()
        check(status == 0, "a close through the window manager exits 0 (got %s)" % status)
        check(not os.path.exists(run.lock_file()), "a clean close removes the lock file")
        for name in ("prefs.pref", "hotkeys.pref", "last.kasubstitutions"):
            check(os.path.exists(os.path.join(run.cfg, name)), "%s is written" % name)
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(re.search(r"^WINDOW_WIDTH=\d+$", prefs, re.M), "the window size is kept")
    finally:
        run.end()


def test_sigterm_with_corrupt_hotkeys(display):
    run = Run(display)
    run.seed(prefs=SEEDED, hotkeys=b"\xff\xfe garbage\x00UNDO_KEY\n=\n=CTRL+\n")
    run.start("-u", "127.0.0.1:%d" % closed_port())
    try:
        if not run.wait_started():
            return
        check(run.window("^" + re.escape(TITLE) + "$") is not None, "the main window shows")
        os.kill(run.proc.pid, signal.SIGTERM)
        status = run.wait_exit()
        check(status == 0, "SIGTERM ends the program with 0 (got %s)" % status)
        check("Signal 15 received" in run.log(), "the signal reaches the event loop")
        check(not os.path.exists(run.lock_file()), "SIGTERM removes the lock file")
        hotkeys = open(os.path.join(run.cfg, "hotkeys.pref")).read()
        check("UNDO_KEY=CTRL+90" in hotkeys, "a corrupt hotkey file gives the default keys")
        check(os.path.exists(os.path.join(run.cfg, "last.kasubstitutions")),
              "SIGTERM writes the mnemonics")
    finally:
        run.end()


def test_language_chosen_by_keys(display):
    run = Run(display)
    # A corrupt preference file: defaults, so no language is chosen yet.
    run.seed(prefs=b"\x00\xff\xfeLANGUAGE\n==\nnonsense without equals\n")
    run.start("-u", "127.0.0.1:%d" % closed_port())
    try:
        dialog = run.window("^ka$")
        if not check(dialog is not None, "the language choice comes first"):
            return
        check("ka start finished" not in run.log(), "start-up waits for the language")
        run.xdo("windowactivate", "--sync", dialog)
        run.xdo("key", "Down")
        run.xdo("key", "Return")
        if not run.wait_started():
            return
        check("Locale set by user to de" in run.log(), "the key choice is taken")
        os.kill(run.proc.pid, signal.SIGTERM)
        check(run.wait_exit() == 0, "the program ends with 0")
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(re.search(r"^LANGUAGE=de$", prefs, re.M), "the chosen language is stored")
    finally:
        run.end()


def test_session_end_during_the_language_choice(display):
    run = Run(display)
    run.start("-u", "127.0.0.1:%d" % closed_port())
    try:
        if not check(run.window("^ka$") is not None, "the language choice is shown"):
            return
        os.kill(run.proc.pid, signal.SIGTERM)
        status = run.wait_exit()
        check(status != 0, "a start ended by the session ends the program as refused")
        check("ka start finished" not in run.log(), "start-up stops")
        check(not os.path.exists(run.lock_file()), "the refused start removes its lock file")
        check(not os.path.exists(os.path.join(run.cfg, "prefs.pref")),
              "nothing is saved, so the next start asks for the language again")
    finally:
        run.end()


def test_unusable_settings_folder(display):
    home = tempfile.mkdtemp(prefix="kat-program-")
    blocker = os.path.join(home, "not-a-folder")
    open(blocker, "w").close()
    run = Run(display, config_home=os.path.join(blocker, "config"))
    run.start()
    try:
        status = run.wait_exit()
        check(status != 0, "an unusable settings folder ends the program with an error")
        check("settings folder" in run.stderr_text(), "the user is told why")
    finally:
        run.end()


def main():
    with Display() as display:
        for test in (test_start_window_and_close, test_sigterm_with_corrupt_hotkeys,
                     test_language_chosen_by_keys, test_session_end_during_the_language_choice,
                     test_unusable_settings_folder):
            print("--", test.__name__, flush=True)
            test(display)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

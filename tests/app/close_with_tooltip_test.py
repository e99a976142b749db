#!/usr/bin/env python3
"""The window manager's close of the real program's main window while a tooltip shows or is
about to show, under a window manager (openbox) on virtual displays of the test's own.

Each try starts the program on a saved project of its own (a text with a short recording made by
ffmpeg), saves it with Ctrl+S, puts the pointer on a control with a tooltip (the tool bar's save
button, the media bar's recording button, or the account panel's e-mail label after a login to
the fake service through the panel's login button and the login dialog) and closes the main
window, either through the window manager's close request (`wmctrl -c`) or with Alt+F4 typed on
the display's keyboard (xdotool, through the X server's test extension; openbox closes the active
window on it). The close comes once the tooltip shows, or right after the pointer arrived, while
the tooltip is still pending.
Every try must end the program with exit status 0 and no lock file left; a program that stays
is reported with its windows, a screenshot and the stacks of its threads.

The tries run on a few displays side by side (each with its own window manager, one program at a
time on each), so that the whole takes well under a minute on an idle machine; the programs
beside each other are part of the load the test runs under. Where things are on the screen is read
from the screen: the tool bar's icons from the dark strip at the window's top, the recording
button from the media bar, the login button by its colour and the e-mail in its place. Every
wait is on a condition (the window list, the display's window events, the log, the program's
end) with a time-out generous for a loaded machine.

Usage: close_with_tooltip_test.py <kat> <Version.h> <fake-service> <artifacts folder> [<seconds
       for the whole test> [<tries> [<displays>]]]
(internally also: --worker <index> <tries>, one display's share of the tries)
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import program_harness
from program_harness import (WAIT, Display, Run, Screen, check, configure, end_processes,
                             new_top_window, prepare_artifacts, program_version, run_guarded,
                             run_isolated, shown, spans, spawn, top_windows, wait_until,
                             window_box, xtool)

WORKER = len(sys.argv) > 1 and sys.argv[1] == "--worker"
ARGS = sys.argv[4:] if WORKER else sys.argv[1:]
configure(ARGS[0], ARGS[4] if len(ARGS) > 4 else None)
VERSION = program_version(ARGS[1])
FAKE_SERVICE = ARGS[2]
ARTIFACTS = ARGS[3]
TRIES = int(ARGS[5]) if len(ARGS) > 5 else 50
DISPLAYS = int(ARGS[6]) if len(ARGS) > 6 else 5

# The transcription mode, in English, without the hints of a first start.
PREFS = ("LANGUAGE=en\nLAST_VERSION=%s\nGLOBAL_MODE=2\n" % VERSION).encode()
# The dark strip with the tool bar and the view tabs; the media bar's background.
STRIP = (24, 24, 24)
WHITE = (255, 255, 255)
MEDIABAR_BG = (47, 50, 53)
# The account panel's login button; the fake service's demo account.
SERVICE_PINK = (255, 25, 84)
DEMO_EMAIL = "demo@fake-service.test"
DEMO_PASSWORD = "fake-demo-password"
APPLICATION_EMAIL = "application@fake-service.test"
APPLICATION_PASSWORD = "fake-application-password"
TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl", "xwininfo", "xev", "ffmpeg")
# A small project: one text with a comment, a coding and a memo, its recording replaced by a clip.
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data", "xml",
                       "v3-rich.kaproject")

# Each try: how the close is asked for, and whether the tooltip shows or is still pending then;
# the control under the pointer takes the three in turn.
CLOSES = ("wmctrl", "alt+F4")
MOMENTS = ("shown", "pending")
CONTROLS = ("save button", "recording button", "account label")


def variant(number):
    """The close, the moment and the control of the try with the number (from 0): every close
    at every moment on each control, in turn."""
    return (CLOSES[number % 2], MOMENTS[(number // 2) % 2], CONTROLS[(number // 4) % 3])


def clusters(image, box, background, gap):
    """The spans (left, right) of the columns of the box that hold anything but the background,
    joined where less than `gap` columns lie between them."""
    left, top, right, bottom = box
    return spans(range(left, right),
                 lambda x: any(sum(abs(a - b) for a, b in zip(image.pixel(x, y), background)) > 90
                               for y in range(top, bottom)), gap)


def save_button(image, frame):
    """The centre of the tool bar's save button (its third icon: menu, load, save, ...), or None
    while the window does not show its tool bar."""
    left, top, right, bottom = frame
    rows = [y for y in range(top, min(top + 120, bottom)) if image.pixel(left + 10, y) == STRIP]
    if len(rows) < 20:
        return None
    strip = (rows[0], rows[-1] + 1)
    below = strip[1] + 20
    view_left = next((x for x in range(left, right) if image.pixel(x, below) == WHITE), None)
    if view_left is None:
        return None
    icons = clusters(image, (left, strip[0] + 2, view_left, strip[1] - 2), STRIP, 4)
    if len(icons) != 9:
        return None
    return (icons[2][0] + icons[2][1]) // 2, (strip[0] + strip[1]) // 2


def recording_button(image, frame):
    """The centre of the media bar's recording button (the note icon left of the time), or None
    while the bar does not show it."""
    box = image.find_colour(MEDIABAR_BG, frame)
    if box is None:
        return None
    for y in range(box[1], box[3]):
        row = image.find_colour(MEDIABAR_BG, (box[0], y, box[2], y + 1))
        if row is not None and row[2] - row[0] >= 200:
            bar = image.find_colour(MEDIABAR_BG, (row[0], y, row[2], box[3]))
            break
    else:
        return None
    if bar is None or bar[3] - bar[1] < 30:
        return None
    upper = (bar[0], bar[1], bar[2], (bar[1] + bar[3]) // 2)
    groups = spans(range(upper[0], upper[2]),
                   lambda x: image.count(lambda r, g, b: max(r, g, b) > 100,
                                         (x, upper[1], x + 1, upper[3])) >= 3, 10)
    if len(groups) < 2:
        return None
    widest = max(range(len(groups)), key=lambda i: groups[i][1] - groups[i][0])
    if widest == 0:
        return None
    note = groups[widest - 1]
    return (note[0] + note[1]) // 2, (upper[1] + upper[3]) // 2


def login_button(image, frame):
    """The box of the account panel's login button (the pink at the left side panels' foot), or
    None while it does not show."""
    left, top, right, bottom = frame
    return image.find_colour(SERVICE_PINK, (left, top + (bottom - top) * 3 // 4,
                                            left + (right - left) // 3, bottom))


def account_label(image, frame, button):
    """The point on the account panel's e-mail label, which shows in the login button's row
    once logged in (left of the panel's "..." button), or None while the button still shows
    or the row holds no text."""
    if login_button(image, frame) is not None:
        return None
    row = (frame[0], button[1], (button[0] + button[2]) // 2, button[3])
    light = [(x, y) for y in range(row[1], row[3]) for x in range(row[0], row[2])
             if min(image.pixel(x, y)) > 180]
    if len(light) < 20:
        return None
    return (sum(x for x, _ in light) // len(light), sum(y for _, y in light) // len(light))


class Fake:
    """The fake service's executable with its demo account, for the tries on one display; the
    settings file that points the program at it."""

    def __init__(self, folder):
        self.ports_file = os.path.join(folder, "ports.json")
        self.proc = spawn([FAKE_SERVICE, "--port-file", self.ports_file, "--seed", "demo"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The file may still be being written when it appears: read until it parses.
        ports = wait_until(lambda: self.proc.poll() is None and self.read_ports(), WAIT, poll=0.1)
        if not ports:
            raise RuntimeError("the fake service wrote no port file")
        self.authority = ports["authority"]
        self.settings = os.path.join(folder, "service-settings.json")
        url = "https://127.0.0.1:%d" % ports["https"]
        with open(self.settings, "w") as f:
            json.dump({"serviceUrls": [url], "aiServiceUrls": [url],
                       "applicationEmail": APPLICATION_EMAIL,
                       "applicationPassword": APPLICATION_PASSWORD}, f)

    def read_ports(self):
        try:
            return json.load(open(self.ports_file))
        except (OSError, ValueError):
            return None

    def end(self):
        end_processes([self.proc])


def log_in(run, screen, frame, what):
    """Logs in through the account panel's login button and the login dialog; the login
    button's box once the panel shows the e-mail in its place, else None (a failed check)."""
    button = wait_until(lambda: login_button(screen.shot(), frame), WAIT, poll=0.3)
    if not check(button is not None, "%s: the account panel shows its login button" % what):
        screen.shot("no-login-button")
        return None
    before = set(top_windows(run))
    run.click(((button[0] + button[2]) // 2, (button[1] + button[3]) // 2), away=True)
    dialog = new_top_window(run, before, "Login")
    if not check(dialog is not None, "%s: the login dialog opens" % what):
        return None
    run.activate(dialog)
    run.xdo("key", "ctrl+a")
    run.xdo("type", "--delay", "30", DEMO_EMAIL)
    run.xdo("key", "Tab")
    run.xdo("type", "--delay", "30", DEMO_PASSWORD)
    run.xdo("key", "Return")
    if not check(wait_until(lambda: not shown(run, dialog), WAIT),
                 "%s: the login dialog closes" % what):
        return None
    # Logged in: the e-mail in the button's place, and no box of the program (a refused login
    # tells it in one).
    if not check(wait_until(lambda: len(top_windows(run)) == 1 and
                            account_label(screen.shot(), frame, button), WAIT, poll=0.3),
                 "%s: the account panel shows the e-mail" % what):
        screen.shot("not-logged-in")
        return None
    return button


def tooltips(run):
    """The tooltips the program shows: the viewable override-redirect windows of its class
    directly on the root window that are more than a few pixels large."""
    listing = xtool(["xwininfo", "-root", "-children"], run.env).stdout
    found = []
    for window, width, height in re.findall(
            r'^\s+(0x[0-9a-f]+) "[^"]*": \("kat" "[^"]*"\)\s+(\d+)x(\d+)', listing, re.M):
        if int(width) <= 10 or int(height) <= 10:
            continue
        info = xtool(["xwininfo", "-id", window], run.env).stdout
        if "IsViewable" in info and "Override Redirect State: yes" in info:
            found.append(window)
    return found


def make_project(folder):
    """The fixture project in the folder, its text's recording a clip of its own."""
    os.makedirs(folder, exist_ok=True)
    clip = os.path.join(folder, "interview.mp3")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=3", "-c:a", "libmp3lame", "-b:a", "64k", clip],
                   check=True)
    project = os.path.join(folder, "study.kaproject")
    with open(FIXTURE, encoding="utf-8") as f:
        xml = f.read()
    with open(project, "w", encoding="utf-8") as f:
        f.write(re.sub(r'uri="/media/interview\.mp3"', 'uri="%s"' % clip, xml))
    return project


def one_try(display, number, template, fake):
    close, moment, control = variant(number)
    what = "try %d (%s, tooltip %s, %s)" % (number, close, moment, control)
    run = Run(display)
    screen = Screen(run, "try-%02d" % number, ARTIFACTS)
    project = os.path.join(run.home, "study", "study.kaproject")
    shutil.copytree(os.path.dirname(template), os.path.dirname(project))
    with open(project, encoding="utf-8") as f:
        xml = f.read()
    with open(project, "w", encoding="utf-8") as f:
        f.write(xml.replace(os.path.dirname(template), os.path.dirname(project)))
    title = project + " - kat " + VERSION
    run.seed(prefs=PREFS)
    run.env["KA_SERVICE_SETTINGS"] = fake.settings
    run.env["SSL_CERT_FILE"] = fake.authority
    run.pointer_away()
    try:
        run.start(project)
        if not run.wait_started():
            return
        window = run.titled(title)
        if not check(window is not None, "%s: the main window shows" % what):
            return
        if not run.activate(window):
            return
        frame = window_box(run, window)
        button = None
        if control == "account label":
            button = log_in(run, screen, frame, what)
            if button is None or not run.activate(window):
                return
        # A saved project: Ctrl+S writes it once more.
        saved = "Project saved: " + project
        run.xdo("key", "ctrl+s")
        if not check(wait_until(lambda: saved in run.log(), WAIT), "%s: Ctrl+S saves" % what):
            return
        finders = {"save button": save_button, "recording button": recording_button,
                   "account label": lambda image, box: account_label(image, box, button)}
        find = finders[control]
        point = wait_until(lambda: find(screen.shot(), frame), WAIT, poll=0.3)
        if not check(point is not None, "%s: the %s shows" % (what, control)):
            screen.shot("no-control")
            return
        if not check(not tooltips(run), "%s: no tooltip shows with the pointer away" % what):
            return
        # Onto the control with a move inside it, as a hand's pointer arrives.
        run.xdo("mousemove", str(point[0] - 2), str(point[1]), "mousemove", str(point[0]),
                str(point[1]))
        if moment == "shown":
            if not check(wait_until(lambda: tooltips(run), WAIT, poll=0.2),
                         "%s: the tooltip shows" % what):
                screen.shot("no-tooltip")
                return
        # Told, not failed: on a slow machine the pending tooltip may come before the close.
        came_early = moment == "pending" and bool(tooltips(run))
        asked = time.monotonic()
        if close == "wmctrl":
            xtool(["wmctrl", "-i", "-c", hex(int(window))], run.env)
        else:
            run.xdo("key", "alt+F4")
        status = run.wait_exit(60)
        print("%s: ended %.1f s after the close (status %s%s)" % (
            what, time.monotonic() - asked, status,
            "; the tooltip had shown already" if came_early else ""), flush=True)
        check(status == 0, "%s: the close ends the program with 0 (got %s)" % (what, status))
        check(not os.path.exists(run.lock_file()), "%s: no lock file is left" % what)
    finally:
        run.end()
        run.pointer_away()


def worker(index, tries):
    """One display's share: the tries index, index + DISPLAYS, ... below TRIES, one after the
    other."""
    def body(step):
        with Display("1600x1000") as display:
            home = program_harness.make_home()
            template = make_project(os.path.join(home, "study"))
            fake = Fake(home)
            try:
                for number in range(index, TRIES, DISPLAYS)[:tries]:
                    step[0] = "try %d" % number
                    run_isolated("try %d %s" % (number, variant(number)), one_try, display,
                                 number, template, fake)
            finally:
                fake.end()
    return run_guarded(body)


def main():
    if not prepare_artifacts(TOOLS, ARTIFACTS):
        return 1
    started = time.monotonic()
    script = os.path.abspath(__file__)
    workers = []
    for index in range(min(DISPLAYS, TRIES)):
        workers.append(subprocess.Popen(
            [sys.executable, script, "--worker", str(index), str(TRIES), *ARGS],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
    # The test runner's time-out or an interrupt ends the workers too (each ends what it started).
    def stop(number, frame):
        for proc in workers:
            if proc.poll() is None:
                proc.terminate()
        sys.exit("FAIL: ended by signal %d" % number)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, stop)
    statuses = []
    for index, proc in enumerate(workers):
        out, _ = proc.communicate()
        statuses.append(proc.returncode)
        print("==== display %d (status %d)\n%s" % (index, proc.returncode, out.rstrip()),
              flush=True)
    print("%d tries on %d displays took %.0f s" % (TRIES, len(workers),
                                                    time.monotonic() - started))
    if any(statuses):
        print("FAIL: %d of %d displays had a failed try" % (sum(1 for s in statuses if s),
                                                           len(workers)))
        return 1
    print("all tries ended the program")
    return 0


if __name__ == "__main__":
    if WORKER:
        sys.exit(worker(int(sys.argv[2]), int(sys.argv[3])))
    sys.exit(main())

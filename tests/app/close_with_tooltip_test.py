#!/usr/bin/env python3
"""The window manager's close of the real program's main window while a tooltip shows or is
about to show, under a window manager (openbox) on virtual displays of the test's own.

Each try starts the program on a saved project of its own (a text with a short recording made by
ffmpeg), saves it with Ctrl+S, puts the pointer on a control with a tooltip (the tool bar's save
button or the media bar's recording button) and closes the main window, either through the window
manager's close request (`wmctrl -c`) or with Alt+F4 typed on the display's keyboard (xdotool,
through the X server's test extension; openbox closes the active window on it). The close comes
once the tooltip shows, or right after the pointer arrived, while the tooltip is still pending.
Every try must end the program with exit status 0 and no lock file left; a program that stays
is reported with its windows, a screenshot and the stacks of its threads.

The tries run on a few displays side by side (each with its own window manager, one program at a
time on each), so that the whole takes well under a minute on an idle machine; the programs
beside each other are part of the load the test runs under. Where things are on the screen is read
from the screen: the tool bar's icons from the dark strip at the window's top, the recording
button from the media bar. Every wait is on a condition (the window list, the display's window
events, the log, the program's end) with a time-out generous for a loaded machine.

Usage: close_with_tooltip_test.py <kat> <Version.h> <artifacts folder> [<seconds for the whole
       test> [<tries> [<displays>]]]
(internally also: --worker <index> <tries>, one display's share of the tries)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import program_harness
from program_harness import (WAIT, Display, Run, Screen, check, configure, prepare_artifacts,
                             program_version, run_guarded, run_isolated, spans, wait_until,
                             window_box, xtool)

WORKER = len(sys.argv) > 1 and sys.argv[1] == "--worker"
ARGS = sys.argv[4:] if WORKER else sys.argv[1:]
configure(ARGS[0], ARGS[3] if len(ARGS) > 3 else None)
VERSION = program_version(ARGS[1])
ARTIFACTS = ARGS[2]
TRIES = int(ARGS[4]) if len(ARGS) > 4 else 50
DISPLAYS = int(ARGS[5]) if len(ARGS) > 5 else 5

# The transcription mode, in English, without the hints of a first start.
PREFS = ("LANGUAGE=en\nLAST_VERSION=%s\nGLOBAL_MODE=2\n" % VERSION).encode()
# The dark strip with the tool bar and the view tabs; the media bar's background.
STRIP = (24, 24, 24)
WHITE = (255, 255, 255)
MEDIABAR_BG = (47, 50, 53)
TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl", "xwininfo", "xev", "ffmpeg")
# A small project: one text with a comment, a coding and a memo, its recording replaced by a clip.
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data", "xml",
                       "v3-rich.kaproject")

# Each try: how the close is asked for, and whether the tooltip shows or is still pending then;
# the control under the pointer alternates between the two.
CLOSES = ("wmctrl", "alt+F4")
MOMENTS = ("shown", "pending")
CONTROLS = ("save button", "recording button")


def variant(number):
    """The close, the moment and the control of the try with the number (from 0): every close
    at every moment on both controls, in turn."""
    return (CLOSES[number % 2], MOMENTS[(number // 2) % 2], CONTROLS[(number // 4) % 2])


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


def one_try(display, number, template):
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
        # A saved project: Ctrl+S writes it once more.
        saved = "Project saved: " + project
        run.xdo("key", "ctrl+s")
        if not check(wait_until(lambda: saved in run.log(), WAIT), "%s: Ctrl+S saves" % what):
            return
        find = save_button if control == "save button" else recording_button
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
            template = make_project(os.path.join(program_harness.make_home(), "study"))
            for number in range(index, TRIES, DISPLAYS)[:tries]:
                step[0] = "try %d" % number
                run_isolated("try %d %s" % (number, variant(number)), one_try, display, number,
                             template)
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

#!/usr/bin/env python3
"""The real program under its own virtual display, with its own HOME and XDG folders.

Starts `kat` as a user would and checks what only the whole program shows: the start-up lines
in their order, the crash-guard lock file, the private folders, the main window with its title
and menus, the end through the window manager's close and through SIGTERM, SIGHUP and SIGINT
(settings written, lock file gone), the language choice answered by keys and closed by the
window manager, a session end while start-up waits for the language or a hint, unknown options
and corrupt settings files (defaults, logged), and a settings folder that cannot be made or
written (the message box, an error exit). Every wait is on a condition with a time-out (long
enough for a slow, loaded machine); only processes started here are ended, by their pid.

After a killed or crashed run, the next start offers recovery: the crash dialog answered by
keys, the crash-report mail handed to the recording mail program, the planted orphaned lock files
of dead runs (reopened and then closed or ended by SIGTERM with the changes unsaved, declined,
after an update, two of them, garbage beside them, a corrupt project), and another running
instance's lock file left alone.

Also: a project named on the command line is opened, and the main window's save key reaches
it; the settings files are private. In generated transcripts of both speaker layouts (the media
time, then the speaker; the speaker, with the media time at the paragraph's end), and in a file
whose turns start at the media time as older files have them (repaired on reading, logged once),
typing into a paragraph and one Backspace keep every speaker label, in the saved file and again
after reopening it. The update check of start-up asks a local HTTPS server
(python3, its certificate issued by an authority made with openssl and trusted through
SSL_CERT_FILE): its message is shown, a new version declined and accepted (the download page
handed to the recording browser), a server that never answers and one of another authority
let the start go on without a box.

Each sub-test runs on its own: one that fails or raises is reported (with the end of the
program's log) and the next one starts with no program of the last one left running. Keys go to
a dialog only once the window manager has made it the active window, and an answered dialog is
seen to close before the next step. The display, the window manager and every program started
here are ended when the test ends, also after a failure; a watchdog ends the whole test with a
failure before the time it may take (the optional fourth argument, in seconds) runs out.

With the fake online service (its executable started here and ended by its pid), a start with
KA_SERVICE_SETTINGS naming a settings file for it logs the configured service and never the
application account's password, and its end runs both shutdown steps of the online services once.
A login typed into the login dialog (opened from the preferences) while the fake keeps the user
resource's answer back: SIGTERM ends the program with 0 within 5 s, the request still held, the
unsaved changes of a recovered project kept as at every SIGTERM.

Usage: program_test.py <kat> <Version.h> <fixture project> [<seconds for the whole test>
                       [<projtool> [<fake-service>]]]
"""

import ctypes
import http.server
import json
import os
import re
from xml.etree import ElementTree
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

import program_harness
from program_harness import (CHANGES, WAIT, Display, Run, answer, check, closed_port,
                             configure, end_processes, grab, homes, instances_found, launched,
                             lines_in_order, lock_entries, make_home, message_box, mode,
                             new_top_window, program_version, run_guarded, run_isolated,
                             screenshot, spawn, stacking, top_window, top_windows, wait_until,
                             window_box, xtool)

configure(sys.argv[1], sys.argv[4] if len(sys.argv) > 4 else None)
VERSION = program_version(sys.argv[2])
TITLE = "New project - kat " + VERSION
FIXTURE = sys.argv[3]
# The project generator, for a large project to save; without it that case is not run.
PROJTOOL = sys.argv[5] if len(sys.argv) > 5 else None
# The fake online service; without it the run against it is not made.
FAKE_SERVICE = sys.argv[6] if len(sys.argv) > 6 else None
SEEDED = ("LANGUAGE=en\nLAST_VERSION=%s\n" % VERSION).encode()
# The recording the projects of the runs name (made in main): the fixture's and the generator's
# names under /media do not exist, and a missing one is reported in a box in the way of the keys.
RECORDING = None


def with_recording(path):
    """Rewrites the project file so that its texts' recordings are the clip made for the run."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"/media/interview(_\d+)?\.mp3", lambda m: RECORDING, text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def make_recording_and_fixture():
    """Makes a 3 s clip and a copy of the project fixture that names it; the copy's path."""
    global RECORDING
    folder = make_home()
    RECORDING = os.path.join(folder, "interview.mp3")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=3", "-c:a", "libmp3lame", "-b:a", "64k",
                    RECORDING], check=True)
    fixture = os.path.join(folder, os.path.basename(sys.argv[3]))
    with open(sys.argv[3], "rb") as src, open(fixture, "wb") as dst:
        dst.write(src.read())
    return with_recording(fixture)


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
            "Init CrashGuard", "CrashGuard initialized", "General infos", "kat " + VERSION,
            "prefVersion: " + VERSION, "LOCALE IS", "Update check started",
            "Online services: not configured",
            "Running kat instances found: ", "kat start finished"])
        check(missing is None, "start-up line in order: %s" % missing)
        check(instances_found(log, pid), "the start finds itself among the running instances")
        # The check runs on its own thread; a refused port answers at once.
        check(wait_until(lambda: "UPDATE-CHECK PASSED" in run.log(), WAIT) and
              run.log().count("UPDATE-CHECK PASSED") == 1,
              "the update check ends with one UPDATE-CHECK PASSED")
        check("failed" not in log.lower(), "no line of the start-up says failed")
        check("noSuchOption" in run.stderr_text() and "Usage:" in run.stderr_text(),
              "an unknown option is named on stderr with the usage")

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

        window = run.titled(TITLE)
        check(window is not None, "the main window shows the title '%s'" % TITLE)
        if window:
            # The menu bar: F10 opens its first menu, a popup window of the program.
            before = set(run.xdo("search", "--onlyvisible", "--pid", str(pid), "--name",
                                 "").stdout.split())
            # Keys go through the X server's test extension to the active window (events sent
            # to a window directly are ignored by the toolkit).
            run.activate(window)
            # The application hotkeys: help opens the online manual in the browser (the
            # recording xdg-open), full screen toggles the window manager's state.
            run.xdo("key", "F1")
            check(wait_until(lambda: launched(run) == ["https://ka.example/en/manual"], WAIT),
                  "F1 opens the online manual once: %s" % launched(run))

            def full_screen():
                return "_NET_WM_STATE_FULLSCREEN" in xtool(
                    ["xprop", "-id", window, "_NET_WM_STATE"], run.env).stdout
            run.xdo("key", "alt+Return")
            check(wait_until(full_screen, WAIT), "Alt+Return shows the window full screen")
            run.xdo("key", "alt+Return")
            check(wait_until(lambda: not full_screen(), WAIT), "Alt+Return again leaves it")
            run.xdo("key", "F10")
            opened = wait_until(lambda: set(run.xdo(
                "search", "--onlyvisible", "--pid", str(pid), "--name", "").stdout.split())
                - before, WAIT)
            check(opened, "F10 opens a menu of the menu bar")
            run.xdo("key", "Escape")

        subprocess.run(["wmctrl", "-c", TITLE], env=run.env)
        status = run.wait_exit()
        check(status == 0, "a close through the window manager exits 0 (got %s)" % status)
        check(not os.path.exists(run.lock_file()), "a clean close removes the lock file")
        for name in ("prefs.pref", "hotkeys.pref", "last.kasubstitutions"):
            path = os.path.join(run.cfg, name)
            if check(os.path.exists(path), "%s is written" % name):
                check(mode(path) == 0o600, "%s is private (%o)" % (name, mode(path)))
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(re.search(r"^WINDOW_WIDTH=\d+$", prefs, re.M), "the window size is kept")
    finally:
        run.end()


def test_window_size_kept_over_starts(display):
    """Ten starts under the window manager, each closed through it: every close stores the size
    the first start was given, and every start shows the window at it."""
    run = Run(display)
    run.seed(prefs=SEEDED + b"WINDOW_WIDTH=1200\nWINDOW_HEIGHT=818\n")
    stored, shown = [], []
    for start in range(10):
        run.start("-u", "127.0.0.1:%d" % closed_port())
        try:
            if not run.wait_started():
                return
            window = run.titled(TITLE)
            if not check(window is not None, "start %d: the main window is shown" % start):
                return
            geometry = re.search(r"Geometry: (\d+)x(\d+)",
                                 run.xdo("getwindowgeometry", window).stdout)
            shown.append(tuple(map(int, geometry.groups())) if geometry else None)
            subprocess.run(["wmctrl", "-c", TITLE], env=run.env)
            if not check(run.wait_exit() == 0, "start %d: the close exits 0" % start):
                return
        finally:
            run.end()
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        size = [re.search(r"^%s=(-?\d+)$" % key, prefs, re.M) for key in
                ("WINDOW_WIDTH", "WINDOW_HEIGHT")]
        stored.append(tuple(int(m.group(1)) if m else None for m in size))
    check(stored == [(1200, 818)] * 10,
          "every close stores the size given at the first start: %s" % stored)
    # The window's own X window holds the menu bar beside the client area: the same size at
    # every start is what counts.
    check(None not in shown and len(set(shown)) == 1,
          "every start shows the window at the same size: %s" % shown)


def test_project_named_on_the_command_line(display):
    run = Run(display)
    project = os.path.join(run.home, "p.kaproject")
    with open(FIXTURE, "rb") as src, open(project, "wb") as dst:
        dst.write(src.read())
    run.seed(prefs=SEEDED)
    # Named relative to the folder it is started in: the program keeps the absolute path.
    run.start("-u", "127.0.0.1:%d" % closed_port(), "p.kaproject", cwd=run.home)
    try:
        if not run.wait_started():
            return
        log = run.log()
        check(lines_in_order(log, ["File to load: p.kaproject", "tryProjectRecovery: 0",
                                   "kat start finished"]) is None,
              "the named file is logged and recovery is told about it")
        entries = lock_entries(run.lock_file())
        check(entries.get("LAST_PROJECT") == project and entries.get("LAST_SAVE") == project and
              entries.get("DIRTY_STATE") == "CLEAN",
              "the lock file records the loaded project: %s" % entries)
        title = project + " - kat " + VERSION
        window = run.titled(title)
        if check(window is not None, "the title names the loaded project"):
            # The main window's hotkeys act wherever the focus is: the project has its file, so
            # the save key writes it without asking.
            run.activate(window)
            run.xdo("key", "ctrl+s")
            check(wait_until(lambda: "Project saved: " + project in run.log(), WAIT),
                  "the save hotkey reaches the main window")
        subprocess.run(["wmctrl", "-c", title], env=run.env)
        check(run.wait_exit() == 0, "the close exits 0")
        check(not os.path.exists(run.lock_file()), "a clean close removes the lock file")
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(re.search(r"^LAST_PROJECT_0\d+=%s$" % re.escape(project), prefs, re.M),
              "the project joins the used projects")
    finally:
        run.end()


def cpu_seconds_of(pid):
    """The CPU time (user and system, all threads) the process has used so far, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        # The command's name may hold blanks: the fields after it follow its closing bracket.
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share_over(pid, seconds):
    """The share of one core the process used over the next `seconds` of wall time."""
    cpu, wall = cpu_seconds_of(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds_of(pid) - cpu) / (time.monotonic() - wall)


def test_idle_at_rest(display):
    """A window nobody touches costs next to nothing: with the default settings (the player's
    hotkeys system-wide) and a generated project open, the program uses at most 1 % of a core
    over 10 s. The hotkeys' key grabs are watched through their connection, nothing polls."""
    if not PROJTOOL:
        return
    run = Run(display)
    project = os.path.join(run.home, "idle.kaproject")
    subprocess.run([PROJTOOL, "generate", project, "--texts", "3", "--words", "2000"],
                   check=True, capture_output=True)
    with_recording(project)
    run.seed(prefs=SEEDED)
    run.start("-u", "127.0.0.1:%d" % closed_port(), project)
    try:
        if not run.wait_started():
            return
        window = run.titled(project + " - kat " + VERSION)
        if not check(window is not None, "the main window shows the generated project"):
            return
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(not re.search(r"^MEDIA_GLOBAL_HOTKEYS=0$", prefs, re.M),
              "the player's hotkeys are system-wide (the default)")
        # The start's own work (the waveform, the first layout) ends on its own: the program is
        # at rest once a whole second passes nearly without work.
        settled = wait_until(lambda: cpu_share_over(run.proc.pid, 1.0) < 0.02, WAIT,
                         poll=0.01)
        if not check(settled, "the program comes to rest after its start"):
            return
        share = cpu_share_over(run.proc.pid, 10.0)
        check(share <= 0.01, "at rest the program uses at most 1 %% of a core over 10 s "
              "(used %.2f %%)" % (share * 100))
        # The hotkeys are still there: the save key of the main window still acts.
        run.activate(window)
        run.xdo("key", "ctrl+s")
        check(wait_until(lambda: "Project saved: " + project in run.log(), WAIT),
              "the program still answers keys after its rest")
    finally:
        run.end()


TABLE_SOURCES = {"en": "UiTextsEn.cpp", "de": "UiTextsDe.cpp", "fr": "UiTextsFr.cpp",
                 "es": "UiTextsEs.cpp", "tr": "UiTextsTr.cpp", "pt": "UiTextsPt.cpp"}


def table_text(language, key):
    """The text of a key in a language's compiled table, read from its source; None when the
    language is not compiled (or lacks the key)."""
    folder = os.path.join(os.path.dirname(os.path.dirname(sys.argv[2])), "uitexts")
    path = os.path.join(folder, TABLE_SOURCES[language])
    if not os.path.exists(path):
        return None
    found = re.search(r'\{u"%s",\s*u"([^"\\]*)"\}' % re.escape(key),
                      open(path, encoding="utf-8").read())
    return found.group(1) if found else None


def stampless(value):
    """A project dump without what a save stamps anew (times)."""
    if isinstance(value, dict):
        return {k: stampless(v) for k, v in value.items() if k not in ("created", "modified")}
    if isinstance(value, list):
        return [stampless(v) for v in value]
    return value


def test_language_from_the_preferences(display):
    # The title shows the chosen language's text of a new project; a language not yet compiled
    # shows English.
    english = table_text("en", "NEW_PROJECT")
    run = Run(display)
    for language in ("de", "fr"):
        text = table_text(language, "NEW_PROJECT")
        if text is None:
            print("  (%s is not compiled yet: the English title is expected)" % language)
            text = english
        run.seed(prefs=("LANGUAGE=%s\nLAST_VERSION=%s\n" % (language, VERSION)).encode())
        run.start("-u", "127.0.0.1:%d" % closed_port())
        try:
            if not run.wait_started():
                return
            title = text + " - kat " + VERSION
            window = run.titled(title)
            check(window is not None, "LANGUAGE=%s: the title is '%s'" % (language, title))
            subprocess.run(["wmctrl", "-c", title], env=run.env)
            check(run.wait_exit() == 0, "LANGUAGE=%s: the close exits 0" % language)
        finally:
            run.end()

    if PROJTOOL is None:
        return
    # A Turkish user's save of a project reads back as an English user's save of it.
    locales = os.path.join(run.home, "locales")
    os.makedirs(locales, exist_ok=True)
    subprocess.run(["localedef", "-i", "tr_TR", "-f", "UTF-8",
                    os.path.join(locales, "tr_TR.UTF-8")], check=True)
    dumps = {}
    for language, env in (("tr", {"LC_ALL": "tr_TR.UTF-8", "LOCPATH": locales}),
                          ("en", {"LC_ALL": "C.UTF-8"})):
        saved = Run(display)
        saved.env.update(env)
        project = os.path.join(saved.home, "p.kaproject")
        with open(FIXTURE, "rb") as src, open(project, "wb") as dst:
            dst.write(src.read())
        saved.seed(prefs=("LANGUAGE=%s\nLAST_VERSION=%s\n" % (language, VERSION)).encode())
        saved.start("-u", "127.0.0.1:%d" % closed_port(), project)
        try:
            if not saved.wait_started():
                return
            title = project + " - kat " + VERSION
            window = saved.titled(title)
            if not check(window is not None, "%s: the title names the project" % language):
                return
            saved.activate(window)
            saved.xdo("key", "ctrl+s")
            check(wait_until(lambda: "Project saved: " + project in saved.log(), WAIT),
                  "%s: the save key saves" % language)
            subprocess.run(["wmctrl", "-c", title], env=saved.env)
            check(saved.wait_exit() == 0, "%s: the close exits 0" % language)
        finally:
            saved.end()
        dump = subprocess.run([PROJTOOL, "dump", project], capture_output=True, text=True)
        check(dump.returncode == 0, "%s: the saved project loads: %s" % (language, dump.stderr))
        dumps[language] = stampless(json.loads(dump.stdout or "{}"))
    check(dumps["tr"] == dumps["en"],
          "the project saved under a Turkish locale and language equals the English save")


def test_sigterm_during_a_large_save(display):
    # The session end waits for the save's worker: the file is whole, never cut, and no
    # temporary file is left.
    if not PROJTOOL:
        print("(no project generator given: the large save is not tried)")
        return
    run = Run(display)
    project = os.path.join(run.home, "large, ä.kaproject")
    subprocess.run([PROJTOOL, "generate", project, "--texts", "80", "--words", "15000",
                    "--codings", "20000"], check=True, stdout=subprocess.DEVNULL)
    with_recording(project)
    print("(%.1f MB)" % (os.path.getsize(project) / 1e6), flush=True)
    temp = project + ".katmp"
    run.seed(prefs=SEEDED)
    run.start("-u", "127.0.0.1:%d" % closed_port(), project)
    try:
        if not run.wait_started():
            return
        window = run.titled(project + " - kat " + VERSION)
        if not check(window is not None, "the large project is opened"):
            return
        run.activate(window)
        run.xdo("key", "ctrl+s")
        during = wait_until(lambda: os.path.exists(temp), WAIT)
        os.kill(run.proc.pid, signal.SIGTERM)
        check(during, "the SIGTERM comes while the save writes its temporary file")
        check(run.wait_exit() == 0, "SIGTERM during the save exits 0")
        check(not os.path.exists(temp), "no temporary file is left")
        check(ElementTree.parse(project).getroot().tag.endswith("project"),
              "the project file is whole")
        check("Project saved: " + project in run.log(), "the save ended before the program")
    finally:
        run.end()


SPEAKER = "\uf476"


def speaker_layout(path):
    """Per text of a project file (by title): its content as UTF-16 code units, the offsets of
    its speaker markers and the starts of its person ranges."""
    root = ElementTree.parse(path).getroot()

    def local(element):
        return element.tag.rsplit("}", 1)[-1]
    persons = {e.get("id") for e in root.iter() if local(e) == "PersonMetaInfo"}
    texts = {}
    for text in (e for e in root.iter() if local(e) == "text"):
        content = next((e for e in text if local(e) == "content"), None)
        # Paragraphs are joined by one separator unit, as the program counts them.
        joined = "\n".join(p.text or "" for p in content if local(p) == "p")
        units = joined.encode("utf-16-le")
        units = [units[i:i + 2].decode("utf-16-le", "surrogatepass") for i in
                 range(0, len(units), 2)]
        markers = [i for i, unit in enumerate(units) if unit == SPEAKER]
        starts = sorted(int(r.get("start")) for r in text.iter()
                        if local(r) == "metaInfoRange" and r.get("metaInfo") in persons)
        texts[text.get("title")] = (units, markers, starts)
    return texts


def typed_into(before, after, typed):
    """The title of the one text whose content is the old one with the typed units put in at
    one place, or None; every other text must be unchanged."""
    changed = [title for title in before if before[title][0] != after.get(title, ([],))[0]]
    if len(changed) != 1 or set(before) != set(after):
        return None
    old, new = before[changed[0]][0], after[changed[0]][0]
    at = next((i for i, (a, b) in enumerate(zip(old, new)) if a != b), len(old))
    return changed[0] if new == old[:at] + list(typed) + old[at:] else None


def texts_in_reverse(path):
    """Rewrites the project file with its texts in the opposite order (the first opens first)."""
    with open(path, encoding="utf-8") as f:
        xml = f.read()
    head, rest = xml.split("<ka:texts>", 1)
    body, tail = rest.split("</ka:texts>", 1)
    texts = re.findall(r"\s*<ka:text .*?</ka:text>", body, re.S)
    check("".join(texts) == body.rstrip() and len(texts) > 1, "the texts can be reordered")
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + "<ka:texts>" + "".join(reversed(texts)) + body[len(body.rstrip()):] +
                "</ka:texts>" + tail)


def ranges_from_the_media_time(path, title):
    """Rewrites the project file as older files have it: each person range of the text opens at
    the media time before its speaker marker, one unit early."""
    with open(path, encoding="utf-8") as f:
        xml = f.read()
    persons = set(re.findall(r'<ka:PersonMetaInfo id="([^"]+)"', xml))
    start = xml.index('<ka:text title="%s"' % title)
    end = xml.index("</ka:text>", start)

    def earlier(match):
        if match.group(3) not in persons:
            return match.group(0)
        return match.group(0).replace('start="%s" length="%s"' % match.group(1, 2), 'start="%d" '
                                      'length="%d"' % (int(match.group(1)) - 1,
                                                       int(match.group(2)) + 1))
    block = re.sub(r'<ka:metaInfoRange [^>]*?start="(\d+)" length="(\d+)"[^>]*?metaInfo="'
                   r'([^"]+)"', earlier, xml[start:end])
    with open(path, "w", encoding="utf-8") as f:
        f.write(xml[:start] + block + xml[end:])


def text_shown_at(run, x, y):
    """Waits until the text view shows the opened text around the point: the opened text's
    recording has got its waveform (the log says so; the text is opened first), and a band of a
    line's height there looks the same twice in a row, so that the page with the text is drawn.
    False when it does not come to that."""
    box = (x - 150, y - 12, x + 150, y + 12)
    last = [None]

    def shown():
        if "PCM data made in" not in run.log():
            return False
        image = grab(run)
        area = image.area(box) if image else None
        steady = area is not None and area == last[0]
        last[0] = area
        return steady
    return wait_until(shown, WAIT, poll=0.3)


def test_speaker_labels_survive_a_backspace(display):
    # Typing into a paragraph and taking one letter back with Backspace changes that paragraph
    # only: every speaker label of every text stays, with its person's turn opening at it, also
    # in transcripts whose paragraphs open with their media time and then the speaker (as
    # imported ones do). The saved file keeps them, and so does a second round after reopening.
    if not PROJTOOL:
        print("(no project generator given: the speaker labels are not tried)")
        return
    for order in ("as generated", "reversed", "ranges from the media time"):
        run = Run(display)
        project = os.path.join(run.home, "speakers.kaproject")
        # The generator's texts take turns between the two layouts: the media time, then the
        # speaker; the speaker, with the media time at the paragraph's end.
        subprocess.run([PROJTOOL, "generate", project, "--texts", "2", "--words", "300",
                        "--codes", "5", "--codings", "20", "--seed", "7"], check=True,
                       stdout=subprocess.DEVNULL)
        with_recording(project)
        if order == "reversed":
            texts_in_reverse(project)
        original = speaker_layout(project)
        check(all(markers and markers == starts for _, markers, starts in original.values()),
              "%s: the generated texts have their speakers, each turn opening at its label" %
              order)
        if order == "ranges from the media time":
            ranges_from_the_media_time(project, "Interview 1")
            older = speaker_layout(project)["Interview 1"]
            check(older[2] == [m - 1 for m in older[1]], "the older layout is written")
        # The first text opens: the generator's first text has its media time before the
        # speaker, its second the speaker first and the media time at the paragraph's end.
        opened = "Interview 2" if order == "reversed" else "Interview 1"
        check(original["Interview 1"][0][0] != SPEAKER and
              original["Interview 2"][0][0] == SPEAKER,
              "%s: the generated texts have both layouts" % order)
        title = project + " - kat " + VERSION
        for round_ in ("first run", "after reopening"):
            before = speaker_layout(project)
            start_seeded(run, project)
            try:
                if not run.wait_started():
                    return
                window = run.titled(title)
                if not check(window is not None and run.activate(window),
                             "%s, %s: the project's window is active" % (order, round_)):
                    return
                # A click into the text gives the editor the keys; the caret then goes to the
                # text's start and five units on, into the first paragraph's words.
                box = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                     env=run.env, capture_output=True, text=True).stdout
                geometry = dict(line.split("=", 1) for line in box.split())
                x = int(geometry["X"]) + int(geometry["WIDTH"]) * 55 // 100
                y = int(geometry["Y"]) + int(geometry["HEIGHT"]) * 19 // 100
                # The window shows its start page until the text view has opened the text; a
                # click there (and the keys after it) would miss the text.
                if not check(text_shown_at(run, x, y), "%s, %s: the text view shows the text" %
                             (order, round_)):
                    screenshot(run, "no-text-%s" % round_.replace(" ", "-"))
                    return
                run.click((x, y))
                for key in ["ctrl+Home"] + ["Right"] * 5 + ["q", "r", "s", "BackSpace",
                                                             "ctrl+s"]:
                    run.xdo("key", key)
                saved = wait_until(lambda: run.log().count("Project saved: " + project) >= 1,
                                   WAIT)
                if not check(saved, "%s, %s: Ctrl+S saves" % (order, round_)):
                    return
                # The reader moves the older file's range starts to their markers, and says so
                # once; the saved file has them there.
                repaired = re.findall(r"speaker ranges in \d+ texts started before", run.log())
                check(len(repaired) == (1 if order == "ranges from the media time" and
                                        round_ == "first run" else 0),
                      "%s, %s: the repair of range starts is logged when it was made (%d)" %
                      (order, round_, len(repaired)))
                after = speaker_layout(project)
                for name, (units, markers, starts) in after.items():
                    check(len(markers) == len(before[name][1]),
                          "%s, %s: %s keeps its %d speaker labels (has %d)" %
                          (order, round_, name, len(before[name][1]), len(markers)))
                    check(markers == starts, "%s, %s: every turn of %s opens at its label" %
                          (order, round_, name))
                edited = typed_into(before, after, "qr")
                check(edited == opened, "%s, %s: the file holds the typed 'qr' in %s and nothing "
                      "else changed (%s)" % (order, round_, opened, edited))
                subprocess.run(["wmctrl", "-c", title], env=run.env)
                check(run.wait_exit() == 0, "%s, %s: the close exits 0" % (order, round_))
            finally:
                run.end()


def test_sigterm_with_corrupt_hotkeys(display):
    run = Run(display)
    run.seed(prefs=SEEDED, hotkeys=b"\xff\xfe garbage\x00UNDO_KEY\n=\n=CTRL+\n")
    run.start("-u", "127.0.0.1:%d" % closed_port())
    try:
        if not run.wait_started():
            return
        check(run.titled(TITLE) is not None, "the main window shows")
        os.kill(run.proc.pid, signal.SIGTERM)
        status = run.wait_exit()
        check(status == 0, "SIGTERM ends the program with 0 (got %s)" % status)
        check("Signal 15 received" in run.log(), "the signal reaches the event loop")
        check(not os.path.exists(run.lock_file()), "SIGTERM removes the lock file")
        check("Warning: Not readable as text, nothing loaded: %s" %
              os.path.join(run.cfg, "hotkeys.pref") in run.log(),
              "the corrupt hotkey file is logged")
        hotkeys = open(os.path.join(run.cfg, "hotkeys.pref")).read()
        check("UNDO_KEY=CTRL+90" in hotkeys, "a corrupt hotkey file gives the default keys")
        check(os.path.exists(os.path.join(run.cfg, "last.kasubstitutions")),
              "SIGTERM writes the mnemonics")
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(re.search(r"^WINDOW_WIDTH=\d+$", prefs, re.M), "SIGTERM writes the preferences")
    finally:
        run.end()


def test_language_chosen_by_keys(display):
    run = Run(display)
    # A corrupt preference file: defaults, so no language is chosen yet.
    run.seed(prefs=b"\x00\xff\xfeLANGUAGE\n==\nnonsense without equals\n")
    run.start("-u", "127.0.0.1:%d" % closed_port())
    try:
        dialog = run.window("^kat$")
        if not check(dialog is not None, "the language choice comes first"):
            return
        check("kat start finished" not in run.log(), "start-up waits for the language")
        answer(run, dialog, "Down", "Return")
        if not run.wait_started():
            return
        # Deutsch has the focus; the arrow key moves it to the next language, English.
        check("Locale set by user to en" in run.log(), "the key choice is taken")
        check("Warning: Skipped 1 lines holding NUL characters in %s" %
              os.path.join(run.cfg, "prefs.pref") in run.log(),
              "the corrupt preference file is logged")
        # SIGHUP (the terminal went away) ends the session as SIGTERM does.
        os.kill(run.proc.pid, signal.SIGHUP)
        check(run.wait_exit() == 0, "SIGHUP ends the program with 0")
        check("Signal %d received" % signal.SIGHUP in run.log(), "SIGHUP reaches the event loop")
        check(not os.path.exists(run.lock_file()), "SIGHUP removes the lock file")
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(re.search(r"^LANGUAGE=en$", prefs, re.M), "the chosen language is stored")
    finally:
        run.end()


def test_language_choice_closed_by_the_window_manager(display):
    run = Run(display)
    run.start("-u", "127.0.0.1:%d" % closed_port())
    try:
        dialog = run.window("^kat$")
        if not check(dialog is not None, "the language choice is shown"):
            return
        # The window manager's close request (its close button, Alt+F4).
        subprocess.run(["wmctrl", "-i", "-c", hex(int(dialog))], env=run.env)
        if not run.wait_started():
            return
        check("Language choice closed without a choice" in run.log(),
              "a close request chooses no language")
        # The settings folder the program made itself, and the folders in it, are private.
        for folder in ("", "logs", "autosave", "update"):
            check(mode(os.path.join(run.cfg, folder)) == 0o700,
                  "the settings folder %s is 0700 when the program makes it" % folder)
        # SIGINT (Ctrl+C in the terminal) ends the session as SIGTERM does.
        os.kill(run.proc.pid, signal.SIGINT)
        check(run.wait_exit() == 0, "SIGINT ends the program with 0")
        check("Signal %d received" % signal.SIGINT in run.log(), "SIGINT reaches the event loop")
        check(not os.path.exists(run.lock_file()), "SIGINT removes the lock file")
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(not re.search(r"^LANGUAGE=(?!NONE$)", prefs, re.M),
              "no language is stored, so the next start asks again")
        run.start("-u", "127.0.0.1:%d" % closed_port())
        dialog = run.window("^kat$")
        if not check(dialog is not None, "the next start asks for the language again"):
            return
        check("kat start finished" not in run.log(), "start-up waits for the language again")
        answer(run, dialog, "Return")
        if not run.wait_started():
            return
        check("Locale set by user to de" in run.log(), "the language is chosen this time")
        os.kill(run.proc.pid, signal.SIGTERM)
        check(run.wait_exit() == 0, "the program ends with 0")
        prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
        check(re.search(r"^LANGUAGE=de$", prefs, re.M), "and it is stored")
    finally:
        run.end()


def test_session_end_during_the_language_choice(display):
    run = Run(display)
    run.start("-u", "127.0.0.1:%d" % closed_port())
    try:
        if not check(run.window("^kat$") is not None, "the language choice is shown"):
            return
        os.kill(run.proc.pid, signal.SIGTERM)
        status = run.wait_exit()
        check(status == 0, "a start ended by the session ends the program with 0 (%s)" % status)
        check("kat start finished" not in run.log(), "start-up stops")
        check("Cleanup windows" in run.log() and "Cleanup crash guard" in run.log() and
              "Cleanup finished" in run.log(), "the shutdown steps of a refused start ran")
        check(not os.path.exists(run.lock_file()), "the refused start removes its lock file")
        check(not os.path.exists(os.path.join(run.cfg, "prefs.pref")),
              "nothing is saved, so the next start asks for the language again")
    finally:
        run.end()


def test_unusable_settings_folder(display):
    """The settings folder cannot be made or written: the program says why on standard error and
    in the message box, and ends with an error once the box is answered."""
    def below_a_file(home):
        blocker = os.path.join(home, "not-a-folder")
        open(blocker, "w").close()
        return os.path.join(blocker, "config"), os.path.join(blocker, "config", "ka")

    def a_file_in_its_place(home):
        config = os.path.join(home, "config")
        os.makedirs(config)
        open(os.path.join(config, "ka"), "w").close()
        return config, os.path.join(config, "ka")

    def read_only(home):
        config = os.path.join(home, "config")
        os.makedirs(os.path.join(config, "ka"))
        os.chmod(os.path.join(config, "ka"), 0o500)
        return config, os.path.join(config, "ka")

    cases = [below_a_file, a_file_in_its_place]
    if os.geteuid() != 0:
        cases.append(read_only)
    else:
        print("(the read-only settings folder is not tried: root writes anywhere)")
    for case in cases:
        print("---", case.__name__, flush=True)
        config, folder = case(make_home())
        run = Run(display, config_home=config)
        run.start()
        try:
            box = top_window(run)
            if check(box is not None, "%s: the message box tells it" % case.__name__):
                answer(run, box, "Return")
            status = run.wait_exit()
            check(status != 0, "%s: the program ends with an error" % case.__name__)
            check("cannot create or write its settings folder \"%s/\"" % folder in
                  run.stderr_text(), "%s: standard error names the folder" % case.__name__)
        finally:
            if os.path.isdir(folder):
                os.chmod(folder, 0o700)
            run.end()


# ---------------------------------------------------------------------------------------------
# Crash recovery

def dead_pid():
    """The pid of a process that has ended (started here and reaped)."""
    proc = subprocess.Popen(["true"])
    proc.wait()
    return proc.pid


def plant_orphan(run, pid, entries, age=60, name=None):
    """Writes the lock file a dead run of this user on this host left behind."""
    folder = os.path.join(run.cfg, "autosave")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, name or "%d.lock" % pid)
    full = dict(HOST=socket.gethostname(), STARTED="2026-01-02 03:04:05", **entries)
    with open(path, "w") as f:
        f.write("".join("%s=%s\n" % item for item in sorted(full.items())))
    os.chmod(path, 0o600)
    stamp = time.time() - age
    os.utime(path, (stamp, stamp))
    return path


def crash_dialog(run, timeout=WAIT):
    """The crash dialog."""
    return message_box(run, "Project recovery will be tried", timeout)


def check_on_top_and_active(run, dialog, what):
    """The dialog stands above the program's main window and is the active window, without this
    test asking the window manager to activate it; a screenshot is saved for a look."""
    def on_top():
        if run.proc.poll() is not None:
            return "ended"
        main = [window for window, title in top_windows(run).items() if title == TITLE]
        order = stacking(run)
        if not main or main[0] not in order or dialog not in order:
            return None
        above = order.index(dialog) > order.index(main[0])
        return above and run.xdo("getactivewindow").stdout.strip() == dialog
    found = wait_until(on_top, WAIT, poll=1)
    path = screenshot(run, what.replace(" ", "-"))
    check(found is True, "%s stands above the main window and is active (screenshot: %s)" %
          (what, path))


def failed_load_box(run, timeout=WAIT):
    """The message box that tells that a project could not be loaded."""
    return message_box(run, "Project could not be loaded", timeout)


def mail_links(run):
    path = os.path.join(run.home, "launched.txt")
    if not os.path.exists(path):
        return []
    return [line for line in open(path).read().splitlines() if line.startswith("mailto:")]


def mail_body(link):
    query = urllib.parse.urlparse(link).query
    return urllib.parse.parse_qs(query).get("body", [""])[0]


def start_seeded(run, *args, prefs=SEEDED):
    run.seed(prefs=prefs)
    return run.start("-u", "127.0.0.1:%d" % closed_port(), *args)


def test_killed_run_is_recovered_at_the_next_start(display):
    run = Run(display)
    first = start_seeded(run)
    try:
        if not run.wait_started():
            return
        first_lock = run.lock_file()
        first_log = run.log_path()
        before = open(first_lock).read()
        os.kill(first, signal.SIGKILL)
        run.proc.wait()
        check(open(first_lock).read() == before, "kill -9 leaves the lock file unchanged")
        # A long log: the mail carries its end only.
        with open(first_log, "a") as f:
            for n in range(1000):
                f.write("08:00:00: padding line %04d of the killed run\n" % n)

        # The next start shows the crash dialog before it finishes.
        second = start_seeded(run)
        dialog = crash_dialog(run)
        if not check(dialog is not None, "the next start shows the crash dialog"):
            print(run.log())
            return
        check_on_top_and_active(run, dialog, "the crash dialog")
        log = run.log()
        check("kat start finished" not in log, "start-up waits for the answer")
        check(lines_in_order(log, ["Evaluate CrashGuard (tryProjectRecovery: 1)",
                                   "Running kat instances found: ",
                                   "Orphaned lock file found",
                                   "Project recovery will be tried"]) is None,
              "the recovery is logged in order")
        check(instances_found(log, second), "the next start finds itself among the instances")
        answer(run, dialog, "Return")
        if not run.wait_started():
            return
        check(not os.path.exists(first_lock), "the old lock file is gone")
        # The mail program is started by the program and records the link a moment later.
        links = wait_until(lambda: mail_links(run), WAIT) or []
        check(len(links) == 1, "one crash-report mail is opened (got %d)" % len(links))
        if links:
            body = mail_body(links[0])
            check("Log file of crash available" in run.log(), "the crashed run's log is read")
            check("padding line 0999 of the killed run" in body,
                  "the mail carries the end of the killed run's log")
            check("Init CrashGuard" not in body, "the log in the mail is capped")
            check(len(links[0]) <= 100 * 1024, "the mail link stays within its limit")
        check("Recover project" not in run.log(), "a run without a project reopens nothing")

        # Again, this time with "Don't send a crash report" ticked: no mail.
        os.kill(second, signal.SIGKILL)
        run.proc.wait()
        run.start("-u", "127.0.0.1:%d" % closed_port())
        dialog = crash_dialog(run)
        if not check(dialog is not None, "the dialog shows again after the next kill"):
            return
        answer(run, dialog, "Tab", "space", "shift+Tab", "Return")
        if not run.wait_started():
            return
        check(len(mail_links(run)) == 1, "a ticked box sends no mail")
        check(not os.path.exists(os.path.join(run.cfg, "autosave", "%d.lock" % second)),
              "the second killed run's lock file is gone")
        os.kill(run.proc.pid, signal.SIGTERM)
        check(run.wait_exit() == 0, "the recovered start ends cleanly")
    finally:
        run.end()


def test_planted_orphan_reopen_and_decline(display):
    # Reopened, the recovered changes are unsaved: ending by the window's close or by the
    # session's end (SIGTERM, where nothing can be asked) keeps them offered.
    for reopen, ending in ((True, "close"), (True, "SIGTERM"), (False, None)):
        print("---", "reopen" if reopen else "decline", ending or "", flush=True)
        run = Run(display)
        original = os.path.join(run.home, "study.kaproject")
        saved = os.path.join(run.home, "autosave copy.kaproject")
        with open(FIXTURE, "rb") as src, open(saved, "wb") as dst:
            dst.write(src.read())
        orphan = plant_orphan(run, dead_pid(), {
            "LAST_SAVE": saved, "LAST_PROJECT": original, "DIRTY_STATE": "DIRTY",
            "LOG_FILE": os.path.join(run.home, "gone.txt")})
        start_seeded(run)
        try:
            dialog = crash_dialog(run)
            if not check(dialog is not None, "a planted orphan brings the dialog"):
                print(run.log())
                continue
            answer(run, dialog, "Return" if reopen else "Escape")
            if not run.wait_started():
                continue
            log = run.log()
            check(not os.path.exists(orphan), "the orphan is deleted")
            entries = lock_entries(run.lock_file())
            if reopen:
                check("Recover project: " + saved in log, "Reopen logs the recovery")
                title = original + " - kat " + VERSION
                check(run.titled(title) is not None,
                      "the title shows the recorded project path")
                check(entries.get("LAST_PROJECT") == original and
                      entries.get("LAST_SAVE") == saved and
                      entries.get("DIRTY_STATE") == "DIRTY",
                      "the new lock file holds the record's project and DIRTY: %s" % entries)
                if ending == "close":
                    # The close asks about the unsaved changes: Cancel keeps the window, Save
                    # writes the recorded project file and the close goes on cleanly.
                    subprocess.run(["wmctrl", "-c", title], env=run.env)
                    box = top_window(run)
                    if check(box is not None, "the close asks about the unsaved changes"):
                        answer(run, box, "Escape")
                        check(run.proc.poll() is None and
                              run.titled(title) is not None,
                              "Cancel keeps the window open")
                        subprocess.run(["wmctrl", "-c", title], env=run.env)
                        box = top_window(run)
                        if check(box is not None, "the second close asks again"):
                            answer(run, box, "Return")
                    check(run.wait_exit() == 0, "the close after saving exits 0")
                    check(not os.path.exists(run.lock_file()),
                          "the close after saving removes the lock file")
                    check(os.path.exists(original) and
                          ElementTree.parse(original).getroot().tag.endswith("project"),
                          "Save wrote the recorded project file")
                    continue
                os.kill(run.proc.pid, signal.SIGTERM)
                check(run.wait_exit() == 0, "the %s exits 0" % ending)
                check(os.path.exists(run.lock_file()) and
                      lock_entries(run.lock_file()).get("DIRTY_STATE") == "DIRTY",
                      "the %s with unsaved recovered changes keeps the lock file DIRTY" % ending)
                check("Project has unsaved changes: the crash guard lock file is kept" in
                      run.log(), "the %s logs why the lock file stays" % ending)
                # Before the end an autosave of the changes of this moment is written, and the
                # kept lock file names it; the next start reopens that copy.
                last_save = lock_entries(run.lock_file()).get("LAST_SAVE", "")
                check(os.path.dirname(last_save) == os.path.join(run.cfg, "autosave") and
                      re.fullmatch(r"study_\d{4}-\d\d-\d\d_\d{4}(_\d+)?\.kaproject",
                                   os.path.basename(last_save)) is not None,
                      "the %s names a new autosave as LAST_SAVE: %s" % (ending, last_save))
                check(os.path.exists(last_save) and
                      ElementTree.parse(last_save).getroot().tag.endswith("project"),
                      "the %s's autosave is a whole project file" % ending)
                if ending == "SIGTERM" and os.path.exists(last_save):
                    start_seeded(run)
                    dialog = crash_dialog(run)
                    if check(dialog is not None, "the next start offers the recovery"):
                        answer(run, dialog, "Return")
                        if run.wait_started():
                            check("Recover project: " + last_save in run.log(),
                                  "the next start reopens the autosave of the session end")
            else:
                check("Recover project" not in log, "Don't reopen loads nothing")
                check("Project recovery declined" in log, "the decline is logged")
                check("LAST_PROJECT" not in entries, "nothing of the record is taken over")
                check(run.titled(TITLE) is not None,
                      "the window keeps the new project")
        finally:
            run.end()


def test_kills_during_autosaves(display):
    # A recovered (dirty) project autosaves every few hundred milliseconds through the test
    # seam. Killed while an autosave writes its temporary file (the seam ends the program in its
    # third autosave, after the last byte and before the flush), and right after one was
    # renamed into place: every complete file stays whole and the next start reopens the last
    # complete autosave.
    for moment in ("temporary file", "after the rename"):
        print("---", moment, flush=True)
        run = Run(display)
        original = os.path.join(run.home, "study.kaproject")
        saved = os.path.join(run.home, "older copy.kaproject")
        for path in (original, saved):
            with open(FIXTURE, "rb") as src, open(path, "wb") as dst:
                dst.write(src.read())
        before = open(original, "rb").read()
        plant_orphan(run, dead_pid(), {"LAST_SAVE": saved, "LAST_PROJECT": original,
                                       "DIRTY_STATE": "DIRTY"})
        folder = os.path.join(run.cfg, "autosave")
        run.env["KA_TEST_AUTOSAVE_MS"] = "300"
        if moment == "temporary file":
            run.env["KA_TEST_KILL_AUTOSAVE"] = "3"
        start_seeded(run)
        try:
            dialog = crash_dialog(run)
            if not check(dialog is not None, "%s: the planted record is offered" % moment):
                continue
            answer(run, dialog, "Return")
            if not run.wait_started():
                continue
            lock = run.lock_file()

            def renamed():
                name = lock_entries(lock).get("LAST_SAVE", "") if os.path.exists(lock) else ""
                return os.path.dirname(name) == folder and os.path.exists(name)

            if moment == "temporary file":
                try:
                    run.proc.wait(timeout=WAIT)
                except subprocess.TimeoutExpired:
                    pass
                seen = run.proc.returncode == -signal.SIGKILL and any(
                    f.endswith(".katmp") for f in os.listdir(folder))
            else:
                seen = wait_until(renamed, WAIT)
            if run.proc.poll() is None:
                os.kill(run.proc.pid, signal.SIGKILL)
            run.proc.wait()
            if not check(seen, "%s: the moment was reached" % moment):
                continue
            check(open(original, "rb").read() == before,
                  "%s: the project file is byte-identical" % moment)
            entries = lock_entries(lock)
            last_save = entries.get("LAST_SAVE", "")
            check(entries.get("DIRTY_STATE") == "DIRTY" and os.path.exists(last_save),
                  "%s: the lock file reads whole and names an existing file: %s" %
                  (moment, entries))
            autosaves = sorted((f for f in os.listdir(folder) if f.endswith(".kaproject")),
                               key=lambda f: os.path.getmtime(os.path.join(folder, f)))
            for name in autosaves[-1:] + [last_save]:
                path = os.path.join(folder, name)
                check(ElementTree.parse(path).getroot().tag.endswith("project"),
                      "%s: %s loads" % (moment, os.path.basename(path)))
            left_over = [f for f in os.listdir(folder)
                         if not f.endswith((".kaproject", ".lock"))]
            # (the write cut off may be the autosave's or the lock file's own)
            check(len(left_over) <= 1 and
                  all(re.search(r"\.katmp$|\.lock\.tmp-", f) for f in left_over),
                  "%s: nothing but the interrupted write's temporary file is left: %s" %
                  (moment, left_over))
            # The next start offers the killed run's record and reopens its last autosave.
            del run.env["KA_TEST_AUTOSAVE_MS"]
            run.env.pop("KA_TEST_KILL_AUTOSAVE", None)
            start_seeded(run)
            dialog = crash_dialog(run)
            if check(dialog is not None, "%s: the next start offers the recovery" % moment):
                answer(run, dialog, "Return")
                if run.wait_started():
                    check("Recover project: " + last_save in run.log(),
                          "%s: the last complete autosave is reopened" % moment)
        finally:
            run.end()


def variant_update(run):
    orphan = plant_orphan(run, dead_pid(), {"LAST_SAVE": FIXTURE})
    start_seeded(run, prefs=b"LANGUAGE=en\nLAST_VERSION=2020.1.0\n")
    box = message_box(run, "Update check started")
    if check(box is not None, "update: the new version is announced"):
        answer(run, box, "Return")
    if run.wait_started():
        check("version mismatch" in run.log(), "update: the mismatch is logged")
        check(not os.path.exists(orphan), "update: the orphan is deleted")
        check(not mail_links(run), "update: no mail")


def variant_files_named(run):
    orphan = plant_orphan(run, dead_pid(), {"LAST_SAVE": FIXTURE})
    start_seeded(run, FIXTURE)
    dialog = crash_dialog(run)
    if check(dialog is not None, "files named: the dialog shows"):
        answer(run, dialog, "Return")
    if run.wait_started():
        check("tryProjectRecovery: 0" in run.log(), "files named: no recovery is tried")
        check("Recover project" not in run.log(), "files named: nothing is reopened")
        check(len(wait_until(lambda: mail_links(run), WAIT) or []) == 1,
              "files named: the mail is offered")
        check(not os.path.exists(orphan), "files named: the orphan is deleted")


def variant_two_orphans(run):
    older = plant_orphan(run, dead_pid(), {"LAST_SAVE": "/nowhere/older.kaproject"}, age=3600)
    newer = plant_orphan(run, dead_pid(), {"LAST_SAVE": FIXTURE}, age=60)
    start_seeded(run)
    dialog = crash_dialog(run)
    if check(dialog is not None, "two orphans: the dialog shows"):
        answer(run, dialog, "Return")
    if run.wait_started():
        check("Recover project: " + FIXTURE in run.log(), "two orphans: the newer is offered")
        check(not os.path.exists(older) and not os.path.exists(newer),
              "two orphans: both are deleted")


def variant_running_instance(run):
    start_seeded(run)
    if not run.wait_started():
        return
    other = run.proc
    other_lock = run.lock_file()
    try:
        second = start_seeded(run)
        if run.wait_started():
            check(instances_found(run.log(), other.pid, second),
                  "running instance: both pids are logged")
            check("Orphaned lock file found" not in run.log(),
                  "running instance: its lock file is no orphan")
            check(os.path.exists(other_lock), "running instance: its lock file is left alone")
    finally:
        other.kill()
        other.wait()


def variant_garbage(run):
    folder = os.path.join(run.cfg, "autosave")
    plant_orphan(run, dead_pid(), {"LAST_SAVE": "/nowhere/x=y.kaproject"}, age=7200,
                 name="abc.lock")
    crlf = plant_orphan(run, dead_pid(), {}, age=3600)
    with open(crlf, "wb") as f:
        f.write(("HOST=%s\r\nLAST_SAVE=/nowhere/a=b.kaproject\r\n" %
                 socket.gethostname()).encode())
    os.utime(crlf, (time.time() - 60, time.time() - 60))
    os.makedirs(os.path.join(folder, "7.lock"))
    start_seeded(run)
    dialog = crash_dialog(run)
    if check(dialog is not None, "garbage: the dead runs' files are offered"):
        answer(run, dialog, "Return")
    box = failed_load_box(run)
    if check(box is not None, "garbage: the failed recovery is told"):
        answer(run, box, "Return")
    if run.wait_started():
        check("Recover project: /nowhere/a=b.kaproject" in run.log(),
              "garbage: a CR LF record with '=' in a value is read")
        check(not os.path.exists(crlf), "garbage: the orphan is deleted")
        check(os.path.isdir(os.path.join(folder, "7.lock")), "garbage: a folder is left alone")


def variant_corrupt_project(run):
    corrupt = os.path.join(run.home, "broken.kaproject")
    with open(corrupt, "w") as f:
        f.write('<?xml version="1.0"?><ka:project')
    plant_orphan(run, dead_pid(), {"LAST_SAVE": corrupt, "LAST_PROJECT": corrupt})
    start_seeded(run)
    dialog = crash_dialog(run)
    if check(dialog is not None, "corrupt project: the dialog shows"):
        answer(run, dialog, "Return")
    box = failed_load_box(run)
    if check(box is not None, "corrupt project: the failed recovery is told"):
        answer(run, box, "Return")
    if not run.wait_started():
        return
    check("Project could not be loaded: " + corrupt in run.log(),
          "corrupt project: one failed recovery with the reader's message")
    os.kill(run.proc.pid, signal.SIGTERM)
    run.wait_exit()
    start_seeded(run)
    if run.wait_started():
        check("Orphaned lock file found" not in run.log(), "corrupt project: then a normal start")


def test_crash_during_a_load_is_not_reopened_by_return(display):
    """A run that ended while it was opening a project: the next start's dialog names the file
    and Return (on "Don't reopen") leaves it closed; a run that ended after its load still
    reopens on Return."""
    for during_load in (True, False):
        print("--- ended", "during" if during_load else "after", "its load", flush=True)
        run = Run(display)
        project = os.path.join(run.home, "deep codes.kaproject")
        with open(FIXTURE, "rb") as src, open(project, "wb") as dst:
            dst.write(src.read())
        entries = {"LAST_SAVE": project, "LAST_PROJECT": project, "DIRTY_STATE": "CLEAN",
                   "LOG_FILE": os.path.join(run.home, "gone.txt")}
        if during_load:
            entries["LOADING"] = project
        plant_orphan(run, dead_pid(), entries)
        start_seeded(run)
        try:
            dialog = crash_dialog(run)
            if not check(dialog is not None, "the planted orphan brings the dialog"):
                print(run.log())
                continue
            named = "The crashed run ended while it was opening " + project in run.log()
            check(named == during_load, "the file under load is named: %s" % named)
            answer(run, dialog, "Return")
            if not run.wait_started():
                continue
            log = run.log()
            if during_load:
                check("Recover project" not in log,
                      "Return leaves the file that ended the run closed")
                check("Project recovery declined" in log, "the decline is logged")
                check(run.titled(TITLE) is not None, "the window keeps the new project")
            else:
                check("Recover project: " + project in log, "Return reopens the project")
        finally:
            run.end()


def test_recovery_variants(display):
    for variant in (variant_update, variant_files_named, variant_two_orphans,
                    variant_running_instance, variant_garbage, variant_corrupt_project):
        print("---", variant.__name__, flush=True)
        run = Run(display)
        try:
            variant(run)
        finally:
            run.end()


def test_segv_is_logged_and_recovered(display):
    run = Run(display)
    pid = start_seeded(run)
    try:
        if not run.wait_started():
            return
        # To the main thread (its thread id is the pid), as a fault of the main thread raises
        # it: a signal sent to the process may be handled by any of its threads.
        if CHANGES.libc.tgkill(pid, pid, signal.SIGSEGV) != 0:
            raise OSError(ctypes.get_errno(), "tgkill")
        status = run.wait_exit()
        check(status == -signal.SIGSEGV, "SIGSEGV ends the program by the signal (%s)" % status)
        log = run.log()
        check("Unhandled signal SIGSEGV (11) in thread 'MainThread'" in log,
              "the log has the crash header with the thread")
        check(len(re.findall(r"^  \[\d+\] \(.*offset 0x[0-9a-f]+\)$", log, re.M)) >= 3,
              "the crash header is followed by frames")
        lock = run.lock_file()
        check(os.path.exists(lock), "the crashed run's lock file is kept")
        start_seeded(run)
        dialog = crash_dialog(run)
        if check(dialog is not None, "the next start offers recovery"):
            answer(run, dialog, "Return")
            run.wait_started()
            check(not os.path.exists(lock), "the crashed run's lock file is then removed")
    finally:
        run.end()


def test_help_without_a_display():
    """--help and -h print the usage text on standard output and end with 0, also where no
    display is set; nothing else is written and no settings folder is made."""
    home = make_home()
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    for option in ("--help", "-h"):
        done = subprocess.run([program_harness.KAT, option], env=env, capture_output=True,
                              text=True, timeout=WAIT)
        check(done.returncode == 0, "%s ends with 0 (got %s)" % (option, done.returncode))
        check(done.stdout.startswith("Usage: kat") and "--disableFootSwitch" in done.stdout,
              "%s prints the usage text: %r" % (option, done.stdout[:200]))
        check("testPedalFifo" not in done.stdout, "%s leaves the test options out" % option)
        check(done.stderr == "", "%s writes nothing on standard error: %r" %
              (option, done.stderr[:200]))
    check(not os.path.exists(os.path.join(home, ".config")), "no settings folder is made")


def test_small_screen_hint():
    """On a display narrower than 1200 pixels the start shows the hint in the message box, at
    every start until the user has ticked "Do not show again" (stored in the preferences)."""
    with Display("1024x768") as small:
        run = Run(small)
        try:
            start_seeded(run)
            box = message_box(run, "small-screen hint")
            if not check(box is not None, "a narrow display shows the small-screen hint"):
                print(run.log())
                return
            check("kat start finished" not in run.log(), "start-up waits for the hint")
            # The session ends while the hint waits: the box goes and the start is refused,
            # its lock file removed and the settings not saved (the hotkeys and mnemonics are
            # written only by the end of a run).
            os.kill(run.proc.pid, signal.SIGTERM)
            status = run.wait_exit()
            check(status == 0, "a session end during the hint ends the start with 0 (%s)" % status)
            check("kat start finished" not in run.log(), "start-up stops at the hint")
            check(not os.path.exists(run.lock_file()), "the refused start removes its lock file")
            check(not any(os.path.exists(os.path.join(run.cfg, name))
                          for name in ("hotkeys.pref", "last.kasubstitutions")),
                  "the refused start saves no settings")

            run.start("-u", "127.0.0.1:%d" % closed_port())
            box = message_box(run, "small-screen hint")
            if not check(box is not None, "the hint shows at the next start"):
                return
            answer(run, box, "Return")
            if not run.wait_started():
                return
            os.kill(run.proc.pid, signal.SIGTERM)
            run.wait_exit()
            prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
            check(not re.search(r"^RESOLUTION_HINT=1$", prefs, re.M),
                  "the hint answered with OK alone is not silenced")

            # The next start shows it again: "Do not show again" reached by Tab and ticked by
            # Space, the box closed with Escape.
            run.start("-u", "127.0.0.1:%d" % closed_port())
            box = message_box(run, "small-screen hint")
            if not check(box is not None, "the hint shows again at the next start"):
                return
            answer(run, box, "Tab", "space", "Escape")
            if not run.wait_started():
                return
            os.kill(run.proc.pid, signal.SIGTERM)
            run.wait_exit()
            prefs = open(os.path.join(run.cfg, "prefs.pref")).read()
            check(re.search(r"^RESOLUTION_HINT=1$", prefs, re.M) and
                  re.search(r"^RESOLUTION_HINT_ACTION=5100$", prefs, re.M),
                  "the hint ticked by keys and closed with Escape is silenced with OK")

            # Silenced ("Do not show again" ticked once): the start goes on without a box.
            path = os.path.join(run.cfg, "prefs.pref")
            kept = [line for line in open(path).read().splitlines()
                    if not line.startswith("RESOLUTION_HINT")]
            with open(path, "w") as f:
                f.write("\n".join(kept + ["RESOLUTION_HINT=1", "RESOLUTION_HINT_ACTION=5100"]))
            run.start("-u", "127.0.0.1:%d" % closed_port())
            if run.wait_started():
                check("small-screen hint" in run.log(), "the display is still too narrow")
                check(message_box(run, "small-screen hint", timeout=0) is None,
                      "a silenced hint shows no box")
                os.kill(run.proc.pid, signal.SIGTERM)
                run.wait_exit()
        finally:
            run.end()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_authority(folder, name):
    """A certificate authority made for the test (EC P-256): the paths of its certificate and
    key."""
    crt, key = os.path.join(folder, name + ".crt"), os.path.join(folder, name + ".key")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", key, "-out", crt, "-days", "2", "-subj", "/CN=" + name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return crt, key


def issue_certificate(folder, authority, name):
    """A server certificate for 127.0.0.1 issued by the authority: its certificate and key."""
    crt, key = os.path.join(folder, name + ".crt"), os.path.join(folder, name + ".key")
    csr, ext = os.path.join(folder, name + ".csr"), os.path.join(folder, name + ".ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", csr, "-subj", "/CN=" + name)
    openssl("x509", "-req", "-in", csr, "-CA", authority[0], "-CAkey", authority[1],
            "-CAcreateserial", "-out", crt, "-days", "2", "-extfile", ext)
    return crt, key


class UpdateServer:
    """An HTTPS server on 127.0.0.1 in a thread of its own that answers every GET with `body`
    and records the targets asked for."""

    def __init__(self, certificate):
        self.body = b""
        self.targets = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.targets.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/plain; charset=utf-8")
                self.send_header("Content-Length", str(len(owner.body)))
                self.end_headers()
                self.wfile.write(owner.body)

            def log_message(self, *args):
                pass

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*certificate)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(10)


def launched_links(run):
    path = os.path.join(run.home, "launched.txt")
    return open(path).read().splitlines() if os.path.exists(path) else []


def test_update_check_against_a_local_https_server(display):
    folder = tempfile.mkdtemp(prefix="kat-update-")
    homes.append(folder)
    authority = make_authority(folder, "update-test-authority")
    server = UpdateServer(issue_certificate(folder, authority, "update"))
    other = make_authority(folder, "other-authority")
    stranger = UpdateServer(issue_certificate(folder, other, "stranger"))
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(8)  # never accepts: connections wait in the backlog and hear nothing

    def start(port):
        run = Run(display)
        run.env["SSL_CERT_FILE"] = authority[0]
        run.seed(prefs=SEEDED)
        run.start("-u", "127.0.0.1:%d" % port)
        return run

    def box_then_keys(run, logged, *keys):
        box = message_box(run, logged)
        if not check(box is not None, "the update check shows a box after '%s'" % logged):
            print(run.log())
            return False
        check("kat start finished" in run.log(), "the box comes after start-up, which never waits")
        answer(run, box, *keys)
        return run.wait_started()

    try:
        server.body = b"MESSAGE: The update server says hello."
        run = start(server.port)
        try:
            if box_then_keys(run, "NO ERROR WHILE UPDATE-CHECK", "Return"):
                check(server.targets == ["/?os=linux&v=" + VERSION],
                      "the check asks once for the Linux version: %s" % server.targets)
                check("NEW VERSION AVAILABLE" not in run.log(), "a message is no new version")
                check(not launched_links(run), "a message opens nothing")
        finally:
            run.end()

        # The session ends while the server's message is shown: the box is answered, the main
        # loop ends, and the shutdown runs after it, every step of it.
        run = start(server.port)
        try:
            box = message_box(run, "NO ERROR WHILE UPDATE-CHECK")
            if check(box is not None, "the message box is shown"):
                os.kill(run.proc.pid, signal.SIGTERM)
                status = run.wait_exit()
                check(status == 0, "SIGTERM with a message box open ends with 0 (%s)" % status)
                missing = lines_in_order(run.log(), [
                    "Signal 15 received", "Cleanup update check", "Cleanup windows",
                    "Cleanup PPI", "Cleanup hotkeys", "Cleanup mnemonics", "Cleanup preferences",
                    "Cleanup crash guard", "Cleanup finished"])
                check(missing is None, "every shutdown step ran: %s" % missing)
                check(not os.path.exists(run.lock_file()), "the lock file is removed")
        finally:
            run.end()

        server.body = b"NEW VERSION: ka-2026.9.0"
        page = "https://127.0.0.1:%d/?os=linux&u=ka-2026.9.0" % server.port
        for keys, accepted in ((("Escape",), False), (("Return",), True)):
            run = start(server.port)
            try:
                if box_then_keys(run, "NEW VERSION AVAILABLE", *keys):
                    links = (wait_until(lambda: launched_links(run), WAIT) if accepted else
                             launched_links(run))
                    if accepted:
                        check(links == [page], "Yes opens the download page: %s" % links)
                    else:
                        check(not links, "No opens nothing: %s" % links)
                    # Logged once the launcher has handed the page on, which may come after
                    # the launcher's own record of it.
                    check(not accepted or wait_until(
                        lambda: "Update check: download page opened" in run.log(), WAIT),
                        "the opened page is logged")
                    os.kill(run.proc.pid, signal.SIGTERM)
                    check(run.wait_exit() == 0, "the program ends with 0")
                    check(not os.listdir(os.path.join(run.cfg, "update")),
                          "nothing is downloaded into the update folder")
            finally:
                run.end()

        for port, what in ((silent.getsockname()[1], "a server that never answers"),
                           (stranger.port, "a server of another authority")):
            run = start(port)
            try:
                if run.wait_started():
                    check(wait_until(lambda: "Update check: no usable answer" in run.log(), WAIT),
                          "%s gives no answer" % what)
                    check("NO ERROR WHILE UPDATE-CHECK" not in run.log(),
                          "%s is not read" % what)
                    check(message_box(run, "kat start finished", timeout=0) is None,
                          "%s shows no box" % what)
                    check(not launched_links(run), "%s opens nothing" % what)
            finally:
                run.end()
        check(not stranger.targets, "the stranger never hears the request")
    finally:
        server.close()
        stranger.close()
        silent.close()


APPLICATION_PASSWORD = "fake-application-password"


def start_fake_service():
    """The fake service's executable with the demo account, and a settings file of the program
    for it: (the process, its ports, the settings file, the two service URLs), or None when it
    did not write its ports in time (the process is ended by the caller's end_processes)."""
    folder = tempfile.mkdtemp(prefix="kat-service-")
    homes.append(folder)
    ports_file = os.path.join(folder, "ports.json")
    fake = spawn([FAKE_SERVICE, "--port-file", ports_file, "--seed", "demo", "--second-http"],
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # (its folder is not watched: looked at every 0.2 s)
    if not check(wait_until(lambda: os.path.exists(ports_file), WAIT, poll=0.2),
                 "the fake service writes its ports"):
        return fake, None, None, None
    ports = json.load(open(ports_file))
    urls = ["http://127.0.0.1:%d" % ports["http"], "http://127.0.0.1:%d" % ports["httpSecond"]]
    settings = os.path.join(folder, "service-settings.json")
    with open(settings, "w") as f:
        json.dump({"serviceUrls": urls, "aiServiceUrls": urls,
                   "applicationEmail": "application@fake-service.test",
                   "applicationPassword": APPLICATION_PASSWORD}, f)
    return fake, ports, settings, urls


def fake_control(ports, method, path, body=None):
    """One call of the fake's control endpoint; its JSON answer."""
    request = urllib.request.Request(
        "http://127.0.0.1:%d%s" % (ports["control"], path), method=method,
        data=None if body is None else json.dumps(body).encode(),
        headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as reply:
        text = reply.read()
    return json.loads(text) if text else None


def test_online_service_from_settings(display):
    if not FAKE_SERVICE:
        return
    fake, ports, settings, urls = start_fake_service()
    try:
        if ports is None:
            return
        password = APPLICATION_PASSWORD
        run = Run(display)
        run.env["KA_SERVICE_SETTINGS"] = settings
        run.seed(prefs=SEEDED)
        run.start()
        try:
            if not run.wait_started():
                return
            check("Online services: service at %s, %s (settings %s)" % (urls[0], urls[1], settings)
                  in run.log(), "the log names the configured service")
            subprocess.run(["wmctrl", "-c", TITLE], env=run.env)
            check(run.wait_exit() == 0, "the program ends with 0")
            log = run.log()
            check(password not in log and password not in run.stderr_text(),
                  "the application password appears neither in the log nor on stderr")
            check("Authorization" not in log, "no Authorization value in the log")
            for step in ("Cleanup status checks", "Cleanup ryn workers"):
                check(log.count(step) == 1, "the shutdown step '%s' ran once" % step)
            check(lines_in_order(log, ["Cleanup status checks", "Cleanup ryn workers",
                                       "Cleanup finished"]) is None,
                  "the online services' shutdown steps run in order")
        finally:
            run.end()
    finally:
        end_processes([fake])


# The colour of the service's pill buttons (the preferences' login button among them).
SERVICE_BUTTON = (255, 25, 84)


def test_sigterm_during_a_stalled_login(display):
    # A login started from the login dialog while the service's user resource keeps its answer
    # back far longer than the program's end may take: SIGTERM still ends the program at once
    # with 0, the fake still holding the request, and the unsaved changes of the recovered
    # project are kept as at every SIGTERM.
    if not FAKE_SERVICE:
        return
    hold_ms = 30000  # the longest the fake holds an answer
    fake, ports, settings, urls = start_fake_service()
    try:
        if ports is None:
            return
        fake_control(ports, "POST", "/control/faults", {"route": "myuser", "delayMs": hold_ms})
        run = Run(display)
        run.env["KA_SERVICE_SETTINGS"] = settings
        original = os.path.join(run.home, "study.kaproject")
        saved = os.path.join(run.home, "autosave copy.kaproject")
        with open(FIXTURE, "rb") as src, open(saved, "wb") as dst:
            dst.write(src.read())
        plant_orphan(run, dead_pid(), {
            "LAST_SAVE": saved, "LAST_PROJECT": original, "DIRTY_STATE": "DIRTY",
            "LOG_FILE": os.path.join(run.home, "gone.txt")})
        start_seeded(run)
        try:
            dialog = crash_dialog(run)
            if not check(dialog is not None, "the planted orphan brings the crash dialog"):
                return
            answer(run, dialog, "Return")
            if not run.wait_started():
                return
            title = original + " - kat " + VERSION
            window = run.titled(title)
            if not check(window is not None, "the recovered project is open, unsaved"):
                return
            # The preferences (or the same dialog at its information page) from the first menu.
            run.activate(window)
            before = set(top_windows(run))
            visible = set(run.xdo("search", "--onlyvisible", "--pid", str(run.proc.pid),
                                  "--name", "").stdout.split())
            run.xdo("key", "F10")
            check(wait_until(lambda: set(run.xdo(
                "search", "--onlyvisible", "--pid", str(run.proc.pid), "--name",
                "").stdout.split()) - visible, WAIT), "F10 opens the first menu")
            run.xdo("key", "Down")
            run.xdo("key", "Return")
            preferences = new_top_window(run, before)
            if not check(preferences is not None, "the first menu opens the preferences"):
                return
            box = window_box(run, preferences)

            def login_button():
                image = grab(run)
                found = image.find_colour(SERVICE_BUTTON, box) if image else None
                # The main window's account panel has a login button of the same colour, which
                # can show below the settings window's foot: the topmost button is the page's.
                if found and found[3] - found[1] > 60:
                    found = image.find_colour(SERVICE_BUTTON,
                                              (box[0], box[1], box[2], found[1] + 40))
                return found
            before = set(top_windows(run))
            login = None
            started = time.monotonic()
            # A click while the page is still being laid out can miss the button: the button is
            # looked up again and clicked until the dialog comes (a second login request brings
            # an open login dialog forward, it never opens another).
            while login is None and time.monotonic() - started < WAIT:
                button = wait_until(login_button, WAIT, poll=0.5)
                if button is None:
                    check(False, "the preferences show the login button (screenshot: %s)" %
                          screenshot(run, "no-login-button"))
                    return
                run.click(((button[0] + button[2]) // 2, (button[1] + button[3]) // 2))
                login = new_top_window(run, before, seconds=10)
                if run.proc.poll() is not None:
                    break
            if not check(login is not None, "the login button opens the login dialog"):
                return
            run.activate(login)
            run.xdo("type", "--delay", "40", "demo@fake-service.test")
            run.xdo("key", "Tab")
            run.xdo("type", "--delay", "40", "fake-demo-password")
            run.xdo("key", "Return")

            def held():
                asked = [request for request in fake_control(ports, "GET", "/control/requests")
                         if request.get("route") == "myuser"]
                return asked[0] if asked else None
            # (the fake's recorder is not watched: asked every 0.2 s)
            request = wait_until(held, WAIT, poll=0.2)
            if request is None:
                check(False, "the login asks for the user resource (screenshot: %s)" %
                      screenshot(run, "no-login"))
                return
            os.kill(run.proc.pid, signal.SIGTERM)
            status = run.wait_exit(5)
            check(status == 0, "SIGTERM during the stalled login ends with 0 (got %s)" % status)
            # The fake notices a client that went away while it holds an answer, so what tells
            # is the time: the program had ended before the held answer was due.
            ended_ms = time.time() * 1000
            check(request.get("faulted") and ended_ms - request["timeMs"] < hold_ms,
                  "the program ended while the fake still held the user resource's answer "
                  "(%.0f ms after the request, held %d ms)" % (ended_ms - request["timeMs"],
                                                               hold_ms))
            log = run.log()
            check("Signal 15 received" in log, "the signal reaches the event loop")
            check(os.path.exists(run.lock_file()) and
                  lock_entries(run.lock_file()).get("DIRTY_STATE") == "DIRTY",
                  "the unsaved recovered changes keep the lock file DIRTY")
            check("Project has unsaved changes: the crash guard lock file is kept" in log,
                  "the end logs why the lock file stays")
            kept = os.path.exists(run.lock_file())
            last_save = lock_entries(run.lock_file()).get("LAST_SAVE", "") if kept else ""
            check(os.path.dirname(last_save) == os.path.join(run.cfg, "autosave") and
                  os.path.exists(last_save) and
                  ElementTree.parse(last_save).getroot().tag.endswith("project"),
                  "the end writes a whole autosave of the changes as LAST_SAVE: %s" % last_save)
        finally:
            run.end()
    finally:
        end_processes([fake])


def main():
    global FIXTURE
    FIXTURE = make_recording_and_fixture()

    # KA_PROGRAM_TESTS names the sub-tests to run (comma-separated), for a look at one of them.
    only = [name for name in os.environ.get("KA_PROGRAM_TESTS", "").split(",") if name]

    def body(step):
        with Display() as display:
            for test in (test_start_window_and_close, test_window_size_kept_over_starts,
                         test_project_named_on_the_command_line,
                         test_idle_at_rest,
                         test_sigterm_during_a_large_save,
                         test_speaker_labels_survive_a_backspace,
                         test_sigterm_with_corrupt_hotkeys,
                         test_language_chosen_by_keys, test_language_from_the_preferences,
                         test_language_choice_closed_by_the_window_manager,
                         test_session_end_during_the_language_choice,
                         test_unusable_settings_folder,
                         test_killed_run_is_recovered_at_the_next_start,
                         test_planted_orphan_reopen_and_decline, test_kills_during_autosaves,
                         test_recovery_variants,
                         test_crash_during_a_load_is_not_reopened_by_return,
                         test_segv_is_logged_and_recovered,
                         test_update_check_against_a_local_https_server,
                         test_online_service_from_settings,
                         test_sigterm_during_a_stalled_login):
                if only and test.__name__ not in only:
                    continue
                step[0] = test.__name__
                run_isolated(test.__name__, test, display)
        if not only or "test_help_without_a_display" in only:
            step[0] = "test_help_without_a_display"
            run_isolated("test_help_without_a_display", test_help_without_a_display)
        if not only or "test_small_screen_hint" in only:
            step[0] = "test_small_screen_hint"
            run_isolated("test_small_screen_hint", test_small_screen_hint)
    return run_guarded(body)


if __name__ == "__main__":
    sys.exit(main())

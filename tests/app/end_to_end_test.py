#!/usr/bin/env python3
"""The walk-through of the real program as a user meets it, under its own virtual display.

Set up at test time: about a minute of espeak-ng speech with pauses (MP3) and a small project
written through the data model and the project writer (one text "Interview 1" with that media,
two persons, a code "Theme A" of a colour found nowhere else on the screen). The preferences
are seeded: transcription mode, automatic play/pause with a pause of 600 ms, Enter inserting a
timestamp, the waveform shown. No sound server runs: the player falls back to mpv's null audio
output, which plays in real time.

The program is started with the project's path as scripts/run.sh starts it; then, each step
checked in screenshots (the media bar found by its background colour) and in the files:
the title, the text and the bar with the waveform; the pedal's middle button plays while held
and its left button rewinds; F4 plays; a click at the end of the text and typing pause the
playback, which resumes after the pause time; Enter inserts a timestamp; the mode switch shows
the code manager; Shift+Ctrl+Left twice selects the typed words and a click on the code's row
codes them (the underline shows); Ctrl+S saves a file that the schema accepts, with the typed
text, the coding and the timestamp in it and the lock file CLEAN; closing through the window
manager exits 0 and removes the lock file, and a second start shows the same content.

Variants of the run: a project of a newer version (its hint, then the run goes on); a corrupt
project (the failure box, then an empty project in a usable window); the project's folder
renamed away before Ctrl+S (the failure box, the changes kept, save as into another folder);
kill -9 and the session's end (SIGTERM) after the coding, before saving, with the short autosave
interval (the next start offers the recovery; "Reopen" brings the typed words and the coding
back); the recording moved away (the player's box, the media bar's file button assigns the moved
file through the file dialog driven by keys, it plays, and Ctrl+Z and Ctrl+Y take the assignment
back and bring it again as one step each, as the saved files show).

The pedal is the kernel's virtual HID device where /dev/uhid opens, otherwise the replay of the
same records from a FIFO (see virtual_pedal.py); the output says which ran. Every step leaves a
screenshot in the artifacts folder. Waits are on conditions (the log, the files, the screen
polled), generous for a loaded machine; the whole test ends itself before the given seconds.

Usage: end_to_end_test.py <kat> <Version.h> <end_to_end_project> <projtool> <schema.xsd>
                          <artifacts folder> [<seconds for the whole test>]
"""
import json
import os
import signal
import subprocess
import sys
import time

import program_harness
from program_harness import (WAIT, Display, Run, Screen, answer, check, closed_port, configure,
                             dark, lock_entries, message_box, new_top_window, prepare_artifacts,
                             program_version, run_guarded, run_isolated, spans, top_window,
                             top_windows, type_path, wait_until)
from virtual_pedal import LEFT, MIDDLE, Pedal

configure(sys.argv[1], sys.argv[7] if len(sys.argv) > 7 else None)
VERSION = program_version(sys.argv[2])
MAKE_PROJECT = sys.argv[3]
PROJTOOL = sys.argv[4]
SCHEMA = sys.argv[5]
ARTIFACTS = sys.argv[6]

# The media bar's background (MEDIABAR_BG_CLR; a disabled switch shows it too, see media_bar) and
# the code's colour, which nothing else shows.
MEDIABAR_BG = (47, 50, 53)
THEME_COLOUR = (0xD2, 0x1E, 0xB4)
THEME_HEX = "#D21EB4"
# The preferences of a transcribing user.
PREFS = ("LANGUAGE=en\nLAST_VERSION=%s\nGLOBAL_MODE=2\nPLAYPAUSE_MODE=1\n"
         "AUTO_PLAYPAUSE_STOPTIME=600\nTIMESTAMP_ON_ENTER=1\nWAVEFORM=1\n" % VERSION).encode()
TOOLS = ("xdotool", "wmctrl", "openbox", "espeak-ng", "xmllint", "ffmpeg", "ffprobe", "Xvfb", "xev",
         "xwininfo")


def media_bar(image):
    """The media bar's box, found by its background colour: the rows from the first one where
    the colour spans the bar's width on. The disabled switch of the automatic-functions panel
    shows the same colour, narrower and above the bar; a box around both would split the bar
    into a wrong time row and waveform row. None when the bar is not shown."""
    box = image.find_colour(MEDIABAR_BG)
    if box is None:
        return None
    for y in range(box[1], box[3]):
        row = image.find_colour(MEDIABAR_BG, (box[0], y, box[2], y + 1))
        if row is not None and row[2] - row[0] >= 200:
            bar = image.find_colour(MEDIABAR_BG, (row[0], y, row[2], box[3]))
            return bar if bar[3] - bar[1] >= 30 else None
    return None


def bar_parts(box):
    """The bar's upper row (slider, time) and lower row (waveform with its marker)."""
    left, top, right, bottom = box
    middle = (top + bottom) // 2
    return (left, top, right, middle), (left, middle, right, bottom)


def bar_state(image, box):
    upper, lower = bar_parts(box)
    return image.area(upper), image.area(lower)


def waveform_pixels(image, box):
    """The pixels of the bar's lower row in the waveform's orange."""
    return image.count(lambda r, g, b: r > 200 and 60 < g < 160 and b < 100, bar_parts(box)[1])


def text_area(window_box, bar):
    """The editor's area: above the bar, as wide as it."""
    return (bar[0], window_box[1], bar[2], bar[1])


def dark_rows(image, box):
    """The rows of the box holding text (dark pixels), as (top, bottom) runs, bottom excluded."""
    left, top, right, bottom = box
    return [(first, last + 1) for first, last in
            spans(range(top, bottom), lambda y: image.count(dark, (left, y, right, y + 1)))]


def last_dark_x(image, box, row):
    left, _, right, _ = box
    for x in range(right - 1, left, -1):
        for y in range(row[0], row[1]):
            if dark(*image.pixel(x, y)):
                return x
    return None


def projtool_dump(path):
    result = subprocess.run([PROJTOOL, "dump", path, "--quotes"], capture_output=True,
                            text=True)
    return json.loads(result.stdout) if result.returncode == 0 else None


def wait_bar(screen, what, changing, seconds=WAIT, both=True):
    """Waits until the bar moves (two screenshots at least a second apart differ, in the time
    row and, with `both`, in the waveform row too) or stands (two such screenshots are equal):
    the last screenshot, or None when that did not happen in time."""
    earlier = [None, 0.0]

    def compare():
        image = screen.shot()
        box = media_bar(image) if image else None
        if box is None:
            return None
        state = bar_state(image, box)
        now = time.monotonic()
        if earlier[0] is None or earlier[0][0] != box:
            earlier[:] = [(box, state), now]
            return None
        if now - earlier[1] < 1.0:
            return None
        before = earlier[0][1]
        earlier[:] = [(box, state), now]
        if changing:
            moved = before[0] != state[0] and (before[1] != state[1] or not both)
            return image if moved else None
        return image if before == state else None
    found = wait_until(compare, seconds, poll=0.3)
    check(found is not None, what)
    return found


def media_millis(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                          "csv=p=0", path], capture_output=True, text=True).stdout
    return int(float(out.strip()) * 1000) if out.strip() else None


class Session(program_harness.Session):
    """One run of the walk-through: the project and its media in a fresh home, the pedal, and
    the program's window once started."""

    def __init__(self, display, prefix):
        super().__init__(display, prefix, ARTIFACTS)
        self.project = os.path.join(self.run.home, "study", "interview study.kaproject")
        os.makedirs(os.path.dirname(self.project))
        media = os.path.join(os.path.dirname(self.project), "interview.mp3")
        subprocess.run([MAKE_PROJECT, self.project, media, THEME_HEX], check=True)
        self.length = media_millis(media)
        self.pedal = Pedal(os.path.join(self.run.home, "pedal.fifo"))
        self.run.seed(prefs=PREFS)
        self.title = self.project + " - kat " + VERSION

    def close(self):
        self.pedal.close()
        super().close()

    def start(self, *files):
        """Starts the program as scripts/run.sh does (the program with the arguments)."""
        self.run.start(*self.pedal.program_args, "-u", "127.0.0.1:%d" % closed_port(), *files)

    def wait_opened(self):
        """Waits until the text view shows the text above the media bar with its waveform: the
        screenshot and the bar's box, or None."""
        def opened():
            image = self.screen.shot()
            bar = media_bar(image) if image else None
            if bar is None or waveform_pixels(image, bar) < 200:
                return None
            if not dark_rows(image, text_area(self.frame, bar)):
                return None
            return image, bar
        shown = wait_until(opened, WAIT, poll=0.5)
        check(shown is not None, "the text view shows the text above the media bar with its "
              "waveform")
        self.screen.shot("opened" if shown else "not-opened")
        return shown

    def play(self, seconds):
        """F4 plays; the bar is seen to move for about the seconds."""
        self.run.activate(self.window)
        self.run.xdo("key", "F4")
        wait_bar(self.screen, "F4 plays", True)
        self.screen.shot("f4-plays")
        for _ in range(seconds - 1):
            wait_bar(self.screen, "the playback goes on", True, both=False)

    def type_at_the_end(self):
        """A click behind the text's last line, then " Hello world" typed key by key: the
        screenshots after each key and the gaps between the keys."""
        run, screen = self.run, self.screen
        image = screen.shot()
        bar = media_bar(image)
        area = text_area(self.frame, bar)
        last_row = dark_rows(image, area)[-1]
        end_x = last_dark_x(image, area, last_row)
        run.click((end_x + 6, (last_row[0] + last_row[1]) // 2))
        states, gaps = [], []
        last_key = time.monotonic()
        for key in ["space", "H", "e", "l", "l", "o", "space", "w", "o", "r", "l", "d"]:
            now = time.monotonic()
            gaps.append(now - last_key)
            last_key = now
            run.xdo("key", key)
            image = screen.shot()
            box = media_bar(image)
            states.append(bar_state(image, box) if box else None)
        screen.shot("typed")
        return states, gaps

    def code_typed_words(self):
        """Enter, the analysis side of the mode switch, the two typed words selected by keys and
        coded by a click on the row of "Theme A"; False when a step did not show."""
        run, screen, frame = self.run, self.screen, self.frame
        # Enter inserts a timestamp at the media time and the next speaker's turn.
        run.xdo("key", "Return")
        screen.shot("enter")
        image = screen.shot()
        check(image.find_colour(THEME_COLOUR) is None,
              "the code manager is hidden in the transcription mode")
        # The switch stands at the right end of the bar below the menu.
        run.click((frame[2] - 70, frame[1] + 40))
        right_side = (frame[0] + (frame[2] - frame[0]) * 2 // 3, frame[1], frame[2], frame[3])
        row = wait_until(lambda: screen.shot().find_colour(THEME_COLOUR, right_side), WAIT,
                         poll=0.5)
        if not check(row is not None, "the analysis side of the switch shows the code manager "
                     "with the row of 'Theme A'"):
            screen.shot("no-code-manager")
            return False
        screen.shot("analysis")
        # Back to the end of the typed words: from the start of the speaker's new paragraph one
        # step left is the end of the first one, behind the timestamp Enter put there, and one
        # more is before that timestamp; two word steps select the two words.
        for key in ("Home", "Left", "Left", "shift+ctrl+Left", "shift+ctrl+Left"):
            run.xdo("key", key)
        screen.shot("selected")
        run.click((row[2] + 40, (row[1] + row[3]) // 2))
        if not check(wait_until(self.underlined, WAIT, poll=0.5),
                     "the coding's underline shows in the text"):
            return False
        screen.shot("coded")
        return True

    def underlined(self):
        """Whether the text shows the code's colour (its coding's underline)."""
        frame = self.frame
        image = self.screen.shot()
        return image is not None and image.find_colour(THEME_COLOUR, (
            frame[0], frame[1], frame[0] + (frame[2] - frame[0]) * 2 // 3, frame[3])) is not None

    def close_window(self, what):
        """The close through the window manager exits 0 and leaves no lock file."""
        super().close_window(what)
        check(not os.path.exists(self.run.lock_file()), "%s: the close leaves no lock file" %
              what)


def test_walk_through(display):
    session = Session(display, "walk")
    run, screen = session.run, session.screen
    print("(the speech lasts %s ms; the pedal: %s)" % (session.length, session.pedal.kind),
          flush=True)
    try:
        session.start(session.project)
        if not run.wait_started() or not session.find_window():
            return
        check(run.xdo("getwindowname", session.window).stdout.strip() == session.title,
              "xdotool reads the project's path as the title")
        shown = session.wait_opened()
        if not shown:
            return
        image, bar = shown
        upper = bar_parts(bar)[0]
        check(image.count(lambda r, g, b: r > 150 and g > 150 and b > 150,
                          ((upper[0] + upper[2]) // 2, upper[1], upper[2], upper[3])) > 50,
              "the bar shows the time and the length")

        # The pedal: found by the search, then its middle button plays while held.
        pedal = session.pedal
        pedal.plug()
        check(wait_until(lambda: "Foot pedal detected" in run.log(), WAIT),
              "the program finds the pedal")
        pedal.report(MIDDLE)
        wait_bar(screen, "holding the pedal's middle button plays (the bar's time and the "
                 "waveform's marker move)", True)
        screen.shot("pedal-middle-held")
        pedal.report(0)
        wait_bar(screen, "releasing it pauses (the bar stands)", False)
        screen.shot("pedal-released")
        pedal.report(LEFT)
        wait_bar(screen, "holding the left button rewinds (the bar moves)", True, both=False)
        pedal.report(0)
        wait_bar(screen, "releasing the left button, the bar stands", False)
        screen.shot("pedal-left-released")

        # F4 plays for the typing, a few seconds, so that it pauses well after the media's start.
        session.play(5)
        # Typing pauses at once: every key restarts the pause, so the bar stands from the first
        # key on, as long as no gap between two keys reached the pause time.
        states, gaps = session.type_at_the_end()
        steady = [states[i] for i in range(1, len(states)) if max(gaps[1:i + 1]) < 0.5]
        if len(steady) >= 3:
            check(all(state == steady[0] for state in steady),
                  "typing pauses the playback at once (the bar stands while typing goes on)")
        else:
            print("(the machine is too slow to type without pauses of 0.5 s: not compared)")
        wait_bar(screen, "after the pause time the playback resumes (the bar moves again)", True)
        screen.shot("resumed")

        if not session.code_typed_words() or not session.save():
            return
        screen.shot("saved")
        project = session.project
        check(subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, project],
                             capture_output=True).returncode == 0,
              "the saved file passes the schema")
        dump = projtool_dump(project)
        if check(dump is not None, "projtool reads the saved file"):
            check_saved_content(dump, session.length)
        check(wait_until(lambda: lock_entries(run.lock_file()).get("DIRTY_STATE") == "CLEAN",
                         WAIT), "the lock file says CLEAN")
        check(run.xdo("getwindowname", session.window).stdout.strip() == session.title,
              "the title is unchanged by the save")
        session.close_window("after the save")

        # A second start shows the same content.
        first_dump = subprocess.run([PROJTOOL, "dump", project], capture_output=True).stdout
        session.screen = Screen(run, "again", ARTIFACTS)
        session.start(project)
        if run.wait_started() and session.find_window():
            check(wait_until(session.underlined, WAIT, poll=0.5),
                  "the second start shows the coded text")
            session.screen.shot("reopened")
            session.close_window("the second start")
        check(subprocess.run([PROJTOOL, "dump", project], capture_output=True).stdout ==
              first_dump, "the project's dump is the same before and after the second start")
    finally:
        session.close()


def test_newer_format(display):
    """A project written by a newer version: the hint, then the run goes on."""
    session = Session(display, "newer")
    run = session.run
    try:
        text = open(session.project, encoding="utf-8").read()
        current = "<ka:projectVersion>3</ka:projectVersion>"
        check(current in text, "the fixture names its format version")
        with open(session.project, "w", encoding="utf-8") as f:
            f.write(text.replace(current, "<ka:projectVersion>4</ka:projectVersion>"))
        session.start(session.project)
        box = top_window(run)
        if not check(box is not None, "newer format: a box tells it"):
            return
        session.screen.shot("hint")
        check("Project loaded: " + session.project in run.log(), "newer format: the project is read")
        answer(run, box, "Return")
        if not run.wait_started() or not session.find_window() or not session.wait_opened():
            return
        session.play(2)
        session.close_window("newer format")
    finally:
        session.close()


def test_corrupt_project(display):
    """A corrupt project on the command line: the failure box, then an empty project in a
    window that stays usable."""
    run = Run(display)
    run.seed(prefs=PREFS)
    corrupt = os.path.join(run.home, "broken study.kaproject")
    with open(corrupt, "w") as f:
        f.write('<?xml version="1.0"?><ka:project')
    screen = Screen(run, "corrupt", ARTIFACTS)
    try:
        run.start("-u", "127.0.0.1:%d" % closed_port(), corrupt)
        box = message_box(run, "Project could not be loaded")
        if not check(box is not None, "corrupt project: the failure box is shown"):
            return
        screen.shot("failure-box")
        check("Project could not be loaded: " + corrupt in run.log(),
              "corrupt project: the failure names the file")
        answer(run, box, "Return")
        if not run.wait_started():
            return
        title = "New project - kat " + VERSION
        window = run.titled(title)
        if not check(window is not None, "corrupt project: the window holds a new project"):
            return
        run.activate(window)
        screen.shot("empty-project")
        # Usable: F10 opens the menu bar's first menu, a popup window of the program.
        before = set(run.xdo("search", "--onlyvisible", "--pid", str(run.proc.pid), "--name",
                             "").stdout.split())
        run.xdo("key", "F10")
        check(wait_until(lambda: set(run.xdo("search", "--onlyvisible", "--pid",
                                             str(run.proc.pid), "--name", "").stdout.split())
                         - before, WAIT), "corrupt project: F10 opens a menu")
        run.xdo("key", "Escape")
        subprocess.run(["wmctrl", "-c", title], env=run.env)
        check(run.wait_exit() == 0, "corrupt project: the close exits 0")
        check(open(corrupt).read() == '<?xml version="1.0"?><ka:project',
              "corrupt project: the file is left as it was")
    finally:
        run.end()


def test_folder_gone_before_saving(display):
    """The project's folder is renamed away before Ctrl+S: the failure box, the project stays
    unsaved, and save as into another folder succeeds."""
    session = Session(display, "folder-gone")
    run = session.run
    try:
        session.start(session.project)
        if not run.wait_started() or not session.find_window() or not session.wait_opened():
            return
        session.type_at_the_end()
        folder = os.path.dirname(session.project)
        os.rename(folder, folder + " moved")
        run.xdo("key", "ctrl+s")
        box = message_box(run, "Project not written to")
        if not check(box is not None, "folder gone: the failed save shows a box"):
            return
        session.screen.shot("failure-box")
        answer(run, box, "Return")
        check(lock_entries(run.lock_file()).get("DIRTY_STATE") == "DIRTY",
              "folder gone: the project stays unsaved (the lock file says DIRTY)")
        check(not os.path.exists(folder), "folder gone: no folder is made in its place")
        other = os.path.join(run.home, "elsewhere")
        os.makedirs(other)
        target = os.path.join(other, "saved again.kaproject")
        run.activate(session.window)
        before = set(top_windows(run))
        run.xdo("key", "ctrl+shift+s")
        dialog = new_top_window(run, before)
        if not check(dialog is not None, "folder gone: save as shows its dialog"):
            return
        run.activate(dialog)
        session.screen.shot("save-as")
        # The name field has the focus; a whole path typed there names the folder too.
        run.xdo("key", "ctrl+a")
        run.xdo("type", "--delay", "40", target)
        run.xdo("key", "Return")
        check(wait_until(lambda: "Project saved: " + target in run.log(), WAIT),
              "folder gone: save as writes into the other folder")
        check(subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, target],
                             capture_output=True).returncode == 0,
              "folder gone: the file saved as passes the schema")
        check(wait_until(lambda: lock_entries(run.lock_file()).get("DIRTY_STATE") == "CLEAN",
                         WAIT), "folder gone: after save as the lock file says CLEAN")
        session.title = target + " - kat " + VERSION
        session.close_window("folder gone")
    finally:
        session.close()


def file_button(image, bar):
    """The centre of the bar's file button (the note icon, shown while the text has a recording):
    in the bar's upper row the columns drawn in several light pixels (the slider's line has one
    or two) form groups; the widest is the time, and the note is the group left of it. None when
    the row does not show them."""
    upper = bar_parts(bar)[0]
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


def wait_waveform(screen, than, what):
    """Waits until the bar's lower row shows the waveform: many more orange pixels than the
    count `than` of the row without it (its "No waveform loaded" hint is orange too)."""
    def drawn():
        image = screen.shot()
        bar = media_bar(image) if image else None
        return bar is not None and waveform_pixels(image, bar) > max(3 * than, 600)
    return check(wait_until(drawn, WAIT, poll=0.5), what)


def text_media(path):
    """The recording the saved project names for its text, or None."""
    dump = projtool_dump(path)
    texts = dump.get("texts", []) if dump else []
    return texts[0].get("media") if texts else None


def missing_recording_box(session, logged, what):
    """Waits for the player's log line about the missing file and then for its box (a window
    without a title), answers the box with Return; False when it did not show."""
    run = session.run
    if not check(wait_until(logged, WAIT), "%s: the player logs the missing file" % what):
        return False
    box = top_window(run)
    if not check(box is not None, "%s: the player's box tells it" % what):
        return False
    session.screen.shot("missing-box")
    answer(run, box, "Return")
    return True


def test_missing_media(display):
    """The text's recording was moved away: the player's box tells it, the media bar's file
    button assigns the moved file (a file dialog driven by keys), the recording then plays, and
    the assignment is one undo step that Ctrl+Z and Ctrl+Y take back and bring again."""
    session = Session(display, "missing-media")
    run, screen = session.run, session.screen
    try:
        old = os.path.join(os.path.dirname(session.project), "interview.mp3")
        moved = os.path.join(run.home, "moved recordings", "interview 1.mp3")
        os.makedirs(os.path.dirname(moved))
        os.rename(old, moved)
        gone_line = "File does not exist: " + old
        session.start(session.project)
        if not missing_recording_box(session, lambda: gone_line in run.log(), "moved recording"):
            return
        if not run.wait_started() or not session.find_window():
            return
        image = screen.shot("missing")
        bar = media_bar(image) if image else None
        if not check(bar is not None, "moved recording: the text view shows the media bar"):
            return
        without = waveform_pixels(image, bar)
        button = file_button(image, bar)
        if not check(button is not None, "moved recording: the bar shows its file button"):
            return
        before = set(top_windows(run))
        run.click(button)
        dialog = new_top_window(run, before, "Load media")
        if not check(dialog is not None, "moved recording: the file button opens 'Load media'"):
            screen.shot("no-file-dialog")
            return
        run.activate(dialog)
        screen.shot("load-media")
        # The location field takes a whole path.
        if not check(type_path(run, dialog, moved),
                     "moved recording: the file dialog takes the typed path"):
            screen.shot("file-dialog-stays")
            return
        run.activate(session.window)
        if not wait_waveform(screen, without, "assigned: the bar shows the waveform"):
            return
        screen.shot("assigned")
        session.play(2)
        run.xdo("key", "F4")
        # One undo step takes the assignment back: the text names the old place again, and the
        # player reports it once more.
        count = run.log().count(gone_line)
        run.xdo("key", "ctrl+z")
        if not missing_recording_box(session, lambda: run.log().count(gone_line) > count,
                                     "undone"):
            return
        run.activate(session.window)
        if not session.save():
            return
        check(text_media(session.project) == old,
              "undone: the saved project names the old recording: %s" %
              text_media(session.project))
        run.xdo("key", "ctrl+y")
        if not wait_waveform(screen, without, "redone: the bar shows the waveform again"):
            return
        screen.shot("redone")
        if not session.save():
            return
        check(text_media(session.project) == moved,
              "redone: the saved project names the moved recording: %s" %
              text_media(session.project))
        dump = projtool_dump(session.project)
        check(dump is not None and len(dump.get("texts", [])) == 1,
              "the file button assigned the recording to the text instead of making a new one")
        session.close_window("moved recording")
    finally:
        session.close()


def coded_in(path):
    """Whether the project file holds the coding of the typed words."""
    dump = projtool_dump(path) if path and os.path.exists(path) else None
    return bool(dump) and any(coding.get("quote") == "Hello world" and
                              coding.get("code") == "Theme A"
                              for text in dump.get("texts", []) for coding in text["codings"])


def recovery_variant(display, ending):
    """Coded, not saved, then ended by kill -9 or by the session's end (SIGTERM) with the short
    autosave interval: the next start offers the recovery and "Reopen" brings back the typed
    words and the coding."""
    session = Session(display, "recover-" + ending.replace(" ", ""))
    run = session.run
    run.env["KA_TEST_AUTOSAVE_MS"] = "300"
    try:
        session.start(session.project)
        if not run.wait_started() or not session.find_window() or not session.wait_opened():
            return
        session.play(2)
        session.type_at_the_end()
        if not session.code_typed_words():
            return
        folder = os.path.join(run.cfg, "autosave")
        lock = run.lock_file()

        def autosaved():
            last = lock_entries(lock).get("LAST_SAVE", "") if os.path.exists(lock) else ""
            return os.path.dirname(last) == folder and coded_in(last)
        check(wait_until(autosaved, WAIT, poll=0.5),
              "%s: an autosave holds the coding before the end" % ending)
        if ending == "kill -9":
            os.kill(run.proc.pid, signal.SIGKILL)
            run.proc.wait()
        else:
            os.kill(run.proc.pid, signal.SIGTERM)
            check(run.wait_exit() == 0, "%s: the program ends with 0" % ending)
        check(os.path.exists(lock) and lock_entries(lock).get("DIRTY_STATE") == "DIRTY",
              "%s: the lock file stays, DIRTY" % ending)
        check(not coded_in(session.project), "%s: the project file is not saved" % ending)

        del run.env["KA_TEST_AUTOSAVE_MS"]
        session.screen = Screen(run, "recovered-" + ending.replace(" ", ""), ARTIFACTS)
        session.start()
        dialog = message_box(run, "Project recovery will be tried")
        if not check(dialog is not None, "%s: the next start offers the recovery" % ending):
            return
        session.screen.shot("offered")
        answer(run, dialog, "Return")
        if not run.wait_started() or not session.find_window():
            return
        session.screen.shot("reopened")
        # Saved to the project's own file: the typed words and the coding are back.
        if session.save():
            check(coded_in(session.project), "%s: Reopen brings back the typed words and the "
                  "coding" % ending)
        session.close_window("%s, recovered" % ending)
    finally:
        session.close()


def test_killed_before_saving(display):
    recovery_variant(display, "kill -9")


def test_session_end_before_saving(display):
    recovery_variant(display, "SIGTERM")


def check_saved_content(dump, length):
    texts = dump.get("texts", [])
    if not check(len(texts) == 1, "one text is saved"):
        return
    text = texts[0]
    quotes = [coding.get("quote") for coding in text.get("codings", [])
              if coding.get("code") == "Theme A"]
    check(quotes == ["Hello world"], "one coding of 'Theme A' quotes 'Hello world': %s" %
          text.get("codings"))
    # The fixture's text has 67 units; " Hello world" adds 12, Enter a paragraph with markers.
    check(text.get("length", 0) >= 67 + 12, "the typed text is saved (%s units)" %
          text.get("length"))
    times = [int(entry.split()[1]) for entry in text.get("timestamps", [])]
    # The first one is the fixture's at 0; Enter's comes after seconds of playing.
    check(len(times) == 2 and 2000 <= times[1] <= length,
          "Enter's timestamp, within the media's length, is saved: %s" % times)


def main():
    if not prepare_artifacts(TOOLS, ARTIFACTS):
        return 1

    def body(step):
        with Display("1600x1000") as display:
            for test in (test_walk_through, test_newer_format, test_corrupt_project,
                         test_folder_gone_before_saving, test_killed_before_saving,
                         test_session_end_before_saving, test_missing_media):
                step[0] = test.__name__
                run_isolated(test.__name__, test, display)
    return run_guarded(body)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The selection view and the summary view in the real program, under its own virtual display,
on a project made by the project generator (six texts, six codes in a tree, codings, AI dialogs
and comments), with a short clip made by ffmpeg as the texts' recording.

The user's steps, each by a click on the screen: the selection view's tab, "Code 5" in the code
manager, "Interview 5" in the text manager, the filter's "Reset", the two once more, "Reset"
again, then a text and a code that has no codings in it; the summary view's tab, "Code 3",
"Code 6" and "Interview 2". After every step "Current view…" of the export button writes the
shown view as DOCX (the file chooser typed into; an empty selection offers no export), and the
display, read as it is, shows what the export holds: as many passages as the project has
codings of the chosen code in the chosen texts are exported, and the view's editor shows type
and passages' source lines exactly when the export has passages, never more source lines than
the export has passages, and a picture of its own whenever the export changed.
Where things are on the screen is read from the screen: the tool bar's icons and the view tabs
from the dark strip at the window's top, the code manager's rows by their codes' colours, the
text manager's rows by their labels, the filter panel by its colour.

Every step leaves a screenshot in the artifacts folder; every wait is on a condition (the window
list, the written file, the screen), generous for a loaded machine; the whole test ends itself
before the given seconds.

Usage: analysis_views_test.py <kat> <Version.h> <projtool> <artifacts folder>
                              [<seconds for the whole test>]
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

import program_harness
from program_harness import (WAIT, Display, check, configure, dark, prepare_artifacts,
                             program_version, run_guarded, run_isolated, spans, top_windows,
                             wait_until, window_box)

configure(sys.argv[1], sys.argv[5] if len(sys.argv) > 5 else None)
VERSION = program_version(sys.argv[2])
PROJTOOL = sys.argv[3]
ARTIFACTS = sys.argv[4]

PREFS = ("LANGUAGE=en\nLAST_VERSION=%s\n" % VERSION).encode()
KA = "{http://ka.example.org/2026/kaprojectV3}"
# The dark strip with the tool bar and the view tabs, the side panels, a view's filter panel.
STRIP = (24, 24, 24)
MANAGER_BG = (71, 71, 71)
FILTER_BG = (236, 236, 236)
WHITE = (255, 255, 255)
# The edge of the filter's buttons ("Reset").
BUTTON_EDGE = (207, 205, 210)
TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl", "xwininfo", "xev", "ffmpeg")


class Project:
    """What the generated project holds: its texts and codes by name, and its codings."""

    def __init__(self, path):
        root = ElementTree.parse(path).getroot()
        self.codes = {code.get("name"): code for code in root.iter(KA + "code")}
        self.texts = {text.get("title"): text for text in root.iter(KA + "text")}
        self.root = root

    def colour(self, code):
        value = self.codes[code].get("color").lstrip("#")
        return tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))

    def codings(self, code=None, text=None):
        """The codings of the code (not of its subcodes; of any code without one) in the text
        and what belongs to it, or in the whole project."""
        scope = self.texts[text] if text else self.root
        ident = self.codes[code].get("id") if code else None
        return sum(1 for coding in scope.iter(KA + "coding")
                   if ident is None or coding.get("code") == ident)

    def text_codings(self, code):
        """The codings of the code in the texts themselves (not in their memos or comments, nor
        in AI dialogs)."""
        ident = self.codes[code].get("id")
        return sum(1 for text in self.texts.values() for codings in text.findall(KA + "codings")
                   for coding in codings.findall(KA + "coding") if coding.get("code") == ident)


def exported_sources(path):
    """The source lines of the exported passages ("Interview 1, Paragraph 2", "AI Impulse in:
    …"), in order; None while the file is not a whole DOCX yet."""
    try:
        with zipfile.ZipFile(path) as docx:
            body = docx.read("word/document.xml").decode("utf-8")
    except (OSError, KeyError, zipfile.BadZipFile):
        return None
    lines = ["".join(re.findall(r"<w:t[^>]*>([^<]*)</w:t>", paragraph))
             for paragraph in re.findall(r"<w:p[ >].*?</w:p>", body, re.S)]
    return [line for line in lines if re.search(r"Paragraph \d+$", line)]


def clusters(image, box, background, gap):
    """The spans (left, right) of the columns of the box that hold anything but the background,
    joined where less than `gap` columns lie between them."""
    left, top, right, bottom = box
    return spans(range(left, right),
                 lambda x: any(sum(abs(a - b) for a, b in zip(image.pixel(x, y), background)) > 90
                               for y in range(top, bottom)), gap)


def light_grey(pixel):
    return max(pixel) - min(pixel) <= 12 and 120 <= min(pixel) <= 200


def source_lines(image, box):
    """How many source lines the editor shows in the box: bands of at least six rows whose
    right half (left of the scroll bar) holds light grey ink (the source lines' type) and
    nothing dark (a passage's black type, whose antialiased edges are grey too)."""
    left, top, right, bottom = box
    middle = (left + right) // 2

    def label(y):
        row = [image.pixel(x, y) for x in range(middle, right - 20)]
        return any(map(light_grey, row)) and not any(dark(*p) for p in row)
    return sum(1 for first, last in spans(range(top, bottom), label) if last - first + 1 >= 6)


def ink(image, box):
    """The dark pixels of the box: the editor's type."""
    return image.count(dark, box)


class Session(program_harness.Session):
    """One start of the program on the generated project."""

    def __init__(self, display, prefix):
        super().__init__(display, prefix, ARTIFACTS)
        self.folder = os.path.join(self.run.home, "study")
        os.makedirs(self.folder)
        self.project = os.path.join(self.folder, "study.kaproject")
        subprocess.run([PROJTOOL, "generate", self.project, "--texts", "6", "--words", "200",
                        "--codes", "6", "--codings", "40", "--seed", "7", "--ai-dialogs", "2",
                        "--dialog-turns", "3", "--ai-comments", "2", "--analysis"], check=True,
                       stdout=subprocess.DEVNULL)
        # The generator's recordings do not exist, and a missing one is reported in a box over
        # the text view: the texts get a clip of their own.
        clip = os.path.join(self.folder, "interview.mp3")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=3", "-c:a", "libmp3lame", "-b:a", "64k",
                        clip], check=True)
        with open(self.project, encoding="utf-8") as f:
            xml = f.read()
        with open(self.project, "w", encoding="utf-8") as f:
            f.write(re.sub(r"/media/interview(_\d+)?\.mp3", clip, xml))
        self.study = Project(self.project)
        self.title = self.project + " - kat " + VERSION
        self.exports = 0

    def start(self):
        """Starts the program on the project (the pointer away from the window: a row under it
        would show its hover colour) and waits until its window shows the tool bar, the view
        tabs and the side panels; False when that did not come."""
        self.run.seed(prefs=PREFS)
        if not self.open(self.project):
            return False
        return check(wait_until(self.find_layout, WAIT, poll=0.3),
                     "the window shows its tool bar, view tabs and side panels")

    # --- Where things are ---

    def find_layout(self):
        """The strip's rows, the tool bar's icons, the view tabs and the view's left and right
        edges, read from a screenshot; False while the window does not show them yet."""
        image = self.screen.shot()
        if image is None:
            return False
        left, top, right, bottom = self.frame
        rows = [y for y in range(top, min(top + 120, bottom)) if image.pixel(left + 10, y) == STRIP]
        if len(rows) < 20:
            return False
        self.strip = (rows[0], rows[-1] + 1)
        below = self.strip[1] + 20
        view_left = next((x for x in range(left, right) if image.pixel(x, below) == WHITE), None)
        if view_left is None:
            return False
        view_right = next((x for x in range(view_left, right) if image.pixel(x, below) != WHITE),
                          right)
        self.view = (view_left, view_right)
        band = (self.strip[0] + 2, self.strip[1] - 2)
        self.icons = clusters(image, (left, band[0], view_left, band[1]), STRIP, 4)
        self.tabs = clusters(image, (view_left, band[0], right, band[1]), STRIP, 12)
        # The menu, load, save, export, undo, redo, memo, search and pin icons; the tabs Text,
        # Selection, AI dialog, Summary, Table, Search and the two modes.
        return len(self.icons) == 9 and len(self.tabs) >= 6

    def click(self, point):
        # The pointer leaves at once: no tooltip and no hover colour in the screenshots.
        super().click(point, away=True)

    def code_row(self, name):
        """The middle of the code manager's row of the code: right of its colour strip."""
        left, top, right, bottom = self.frame
        image = self.screen.shot()
        strip = image.find_colour(self.study.colour(name), (self.view[1], top, right, bottom))
        if not check(strip is not None, "the code manager shows %s" % name):
            return None
        return strip[2] + 40, (strip[1] + strip[3]) // 2

    def text_row(self, name):
        """The middle of the text manager's row of the text: the rows' labels below the
        manager's heading, in the order of the texts' numbers."""
        number = int(name.split()[-1])
        left, top, right, bottom = self.frame
        image = self.screen.shot()
        bands = spans(range(self.strip[1], (self.strip[1] + bottom) // 2),
                      lambda y: any(min(image.pixel(x, y)) > 110
                                    for x in range(left + 10, self.view[0] - 60)))
        # The heading "Texts", then one band per text.
        if not check(len(bands) > number, "the text manager shows %s" % name):
            return None
        y = (bands[number][0] + bands[number][1]) // 2
        return left + 60, y

    def filter_panel(self, image):
        """The view's filter panel (left, top, right, bottom), by its colour in a column of its
        left margin, where nothing else is drawn; None when the view shows none."""
        x = self.view[0] + 30
        rows = [y for y in range(self.strip[1], self.frame[3]) if image.pixel(x, y) == FILTER_BG]
        if len(rows) < 20:
            return None
        top = rows[0]
        bottom = next((y for y in range(top, self.frame[3]) if image.pixel(x, y) != FILTER_BG),
                      self.frame[3])
        panel_left = next((x for x in range(self.view[0], self.view[1])
                           if image.pixel(x, top + 2) == FILTER_BG), self.view[0])
        panel_right = next((x for x in range(self.view[1] - 1, panel_left, -1)
                            if image.pixel(x, top + 2) == FILTER_BG), self.view[1] - 1) + 1
        return panel_left, top, panel_right, bottom

    def editor_box(self, image):
        """The view's editor below its filter panel, down to the memo area."""
        panel = self.filter_panel(image)
        if panel is None:
            return None
        x = self.view[0] + 3
        bottom = next((y for y in range(panel[3], self.frame[3])
                       if image.pixel(x, y) == MANAGER_BG), None)
        if bottom is None:
            return None
        return self.view[0], panel[3], self.view[1], bottom

    def reset_button(self):
        """The middle of the filter panel's "Reset" button: the box of the buttons' edge in the
        panel's lower right quarter."""
        image = self.screen.shot()
        panel = self.filter_panel(image)
        edge = image.find_colour(BUTTON_EDGE, ((panel[0] + panel[2]) // 2, (panel[1] + panel[3])
                                               // 2, panel[2], panel[3])) if panel else None
        if not check(edge is not None, "the selection's filter shows its Reset button"):
            return None
        # The last of the buttons there ("Code passages" stands left of it): from its right
        # edge to the next edge on the left, along the buttons' middle row.
        y = (edge[1] + edge[3]) // 2
        right = edge[2] - 1
        left = next((x for x in range(right - 3, edge[0] - 1, -1)
                     if image.pixel(x, y) == BUTTON_EDGE), edge[0])
        return (left + right) // 2, y

    # --- The user's steps ---

    def choose_view(self, index, name):
        tab = self.tabs[index]
        self.click(((tab[0] + tab[1]) // 2, (self.strip[0] + self.strip[1]) // 2))
        # The chosen tab gets its light background beside its label; the view its filter panel.
        shown = wait_until(lambda: self.tab_chosen(index), WAIT, poll=0.3)
        self.screen.shot(name)
        return check(shown, "the %s view shows" % name)

    def tab_chosen(self, index):
        image = self.screen.shot()
        tab = self.tabs[index]
        return (image is not None and image.pixel(tab[0] - 3, self.strip[0] + 4) != STRIP and
                self.editor_box(image) is not None)

    def export_view(self, what):
        """"Current view…" of the export button's menu, the chooser's path typed; the source
        lines of the written file's passages, or None when it was not written."""
        run = self.run
        self.exports += 1
        target = os.path.join(self.folder, "view-%02d.docx" % self.exports)
        icon = self.icons[3]
        before = set(top_windows(run))
        self.click(((icon[0] + icon[1]) // 2, (self.strip[0] + self.strip[1]) // 2))
        menu = self.new_window(before)
        if not check(menu is not None, "%s: the export button opens its menu" % what):
            return None
        box = window_box(run, menu)
        # "Current view…" is the menu's first entry, clicked once the menu is drawn (again while
        # the menu stays open without a chooser: a click before the menu took the pointer is
        # lost).
        chooser = None
        for _ in range(5):
            last = [None]

            def drawn():
                image = self.screen.shot()
                area = image.area(box) if image else None
                steady = area is not None and area == last[0]
                last[0] = area
                return steady
            wait_until(drawn, WAIT, poll=0.3)
            self.click((box[0] + 60, box[1] + 25))
            chooser = self.new_window(before | {menu}, "Export.*", seconds=10)
            if chooser is not None or menu not in top_windows(run):
                break
        if chooser is None:
            chooser = self.new_window(before | {menu}, "Export.*")
        if not check(chooser is not None, "%s: \"Current view…\" opens the file chooser" % what):
            self.screen.shot("no-chooser")
            return None
        run.activate(chooser)
        run.xdo("key", "ctrl+l")
        run.xdo("key", "ctrl+a")
        run.xdo("type", "--delay", "20", target)
        run.xdo("key", "Return")
        written = wait_until(lambda: exported_sources(target) is not None, WAIT, poll=0.3)
        gone = wait_until(lambda: chooser not in top_windows(run), WAIT, poll=0.3)
        if not check(written and gone,
                     "%s: the export writes %s" % (what, target)):
            return None
        return exported_sources(target)

    def check_shown(self, what, sources, previous):
        """Waits until the view's editor shows, as the display holds it, what the export holds:
        type and source lines exactly when there are passages, no more source lines than
        passages, and (when the export changed) a picture other than the last step's; the
        editor's pixels, for the next step."""
        seen = {}

        def shows():
            image = self.screen.shot()
            box = self.editor_box(image) if image else None
            if box is None:
                return False
            # The scroll bar at the right follows the content's height, not what is shown.
            area = image.area((box[0], box[1], box[2] - 20, box[3]))
            seen.update(area=area, ink=ink(image, box), lines=source_lines(image, box), box=box)
            if not sources:
                return seen["ink"] == 0 and seen["lines"] == 0
            changed = previous is None or area != previous[1] or sources == previous[0]
            return seen["ink"] > 0 and 1 <= seen["lines"] <= len(sources) and changed
        shown = wait_until(shows, WAIT / 4, poll=0.5)
        self.screen.shot(what)
        check(shown, "%s: the editor shows what the export holds (%d passages; shown: %s dark "
              "pixels, %s source lines in %s, picture %s)" %
              (what, len(sources), seen.get("ink"), seen.get("lines"), seen.get("box"),
               "unchanged" if previous and seen.get("area") == previous[1] else "changed"))
        return sources, seen.get("area")


def first_pair_without_codings(project):
    """A text and a code without subcodes that has codings elsewhere but none in that text."""
    parents = {code.get("parent") for code in project.codes.values()}
    for text in sorted(project.texts):
        for code in sorted(project.codes):
            if (project.codes[code].get("id") not in parents and project.codings(code) and
                    not project.codings(code, text)):
                return text, code
    return None


def in_view(display, name, index, steps):
    """Starts the program on a generated project of its own, chooses the view of the tab at
    `index` (its steps' screenshots named after `name`) and, once it shows, runs steps(session,
    project) there; the program is ended afterwards."""
    session = Session(display, name)
    try:
        if session.start() and session.choose_view(index, name + "-view"):
            steps(session, session.study)
    finally:
        session.close()


def selection_steps(session, project):
    """The selection view: codes, texts and the filter's reset clicked, each step exported."""
    pair = first_pair_without_codings(project)
    if not check(pair is not None, "the project has a text without codings of a code"):
        return
    # Each step's clicks and the passages the project has for the selection then: the
    # empty selection after the reset has nothing to export.
    steps = [
        ("code-5", [("code", "Code 5")], project.codings("Code 5")),
        ("code-5-interview-5", [("text", "Interview 5")],
         project.codings("Code 5", "Interview 5")),
        ("reset", [("reset", None)], None),
        ("code-5-after-the-reset", [("code", "Code 5")], project.codings("Code 5")),
        ("code-5-interview-5-after-the-reset", [("text", "Interview 5")],
         project.codings("Code 5", "Interview 5")),
        ("reset-again", [("reset", None)], None),
        (("%s-and-%s" % pair).lower().replace(" ", "-"),
         [("text", pair[0]), ("code", pair[1])], 0),
    ]
    previous = None
    for name, clicks, expected in steps:
        for kind, item in clicks:
            if kind == "code":
                point = session.code_row(item)
            elif kind == "text":
                point = session.text_row(item)
            else:
                point = session.reset_button()
            if point is None:
                return
            session.click(point)
        sources = session.export_view(name) if expected is not None else []
        if sources is None:
            return
        expected = expected or 0
        check(len(sources) == expected, "%s: the export holds the %d passages the project "
              "has (holds %d: %s)" % (name, expected, len(sources), "; ".join(sources)))
        previous = session.check_shown(name, sources, previous)


def summary_steps(session, project):
    """The summary view: two codes and a text clicked, each step exported."""
    previous = None
    for name, kind, item in [("code-3", "code", "Code 3"), ("code-6", "code", "Code 6"),
                             ("interview-2", "text", "Interview 2")]:
        point = session.code_row(item) if kind == "code" else session.text_row(item)
        if point is None:
            return
        session.click(point)
        sources = session.export_view(name)
        if sources is None:
            return
        if kind == "code":
            # Besides the texts' passages the summary holds those of AI dialogs and
            # impulses.
            check(len(sources) >= project.text_codings(item), "%s: the export holds at "
                  "least the %d passages of the code in the texts (holds %d)" %
                  (name, project.text_codings(item), len(sources)))
        else:
            check(len(sources) == project.codings(text=item) and
                  all(source.startswith(item + ",") for source in sources),
                  "%s: the export holds the %d passages of %s, and only those (%s)" %
                  (name, project.codings(text=item), item, "; ".join(sources)))
        previous = session.check_shown(name, sources, previous)


def test_selection_view(display):
    in_view(display, "selection", 1, selection_steps)


def test_summary_view(display):
    in_view(display, "summary", 3, summary_steps)


def main():
    if not prepare_artifacts(TOOLS, ARTIFACTS):
        return 1

    def body(step):
        with Display() as display:
            for test in (test_selection_view, test_summary_view):
                step[0] = test.__name__
                run_isolated(test.__name__, test, display)
    return run_guarded(body)


if __name__ == "__main__":
    sys.exit(main())

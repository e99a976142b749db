#!/usr/bin/env python3
"""The online service in the real program against the fake service's executable, under its own
virtual display.

Set up at test time in the run's own folder: the fake (`fake-service --seed demo`, its ports
and its test authority read from its port file), a settings file naming its HTTPS listener as
the service and the AI service with the application account, about 30 s of sound made by sox,
and a saved project without texts (so the text view shows its transcription cards). The program
trusts the fake's test authority through SSL_CERT_FILE; its job list is polled every second
(KA_TEST_JOB_POLL_MS) instead of every 30 s.

The runs: the account panel's login button, the login dialog typed into, the e-mail in the
panel; the automatic-transcription card, the file chooser (the path typed), the upload dialog's
button; the upload in several chunks (every byte received once, the file's CRC-32 matching);
the result handed to the fake and the job moved on; at the next poll the row's "Take over",
which makes the text; the correction mode's question answered; Ctrl+S, and the saved file read
with xmllint: one text titled after the recording, with the fixture's words and its two
speakers; Ctrl+Z and Ctrl+Y, each one step, each saved and read back (no text, the text again);
the job's file in the account's job folder, readable by its owner only, until the job is
deleted from its row (the fake lists it no more).
The card clicked while logged out asks for the login first and opens the file chooser after it,
once. Clicked twice quickly it asks once; a wrong password there shows the service's refusal
once, offers the login again and keeps nothing of the credentials, and the right password then
logs in. Neither password nor an authorisation value reaches the log or standard error.

The failures, each told by one message box with nothing lost: the service's listener stopped
while the fake holds its answer to a chunk (the login offered again goes on at the first missing
byte and on to the take-over); a chunk refused with 500 (the job panel's box; the next start's
login finishes the upload); the fake's process ended in the middle of an upload (a new text takes
typing, the close asks to save and exits 0 with the job's file kept); the account's credentials
refused at a job poll (the session's end told, the same credentials log in again and the job goes
on to the take-over). The program killed during an upload: the next start's recovery taken, the
login resumes the upload while the fake holds its user request, and the window still takes a
click and closes at once. KA_PROGRAM_TESTS=name,name runs only the named test functions.

Every step leaves a screenshot in the artifacts folder; every wait is on a condition (the window
list, the fake's control endpoint, the program's log, the screen), generous for a loaded
machine; the whole test ends itself before the given seconds.

Usage: online_transcription_test.py <kat> <Version.h> <fake-service> <projtool>
                                    <artifacts folder> [<seconds for the whole test>]
"""
import glob
import json
import os
import subprocess
import sys
import time
import urllib.request
import zlib

import program_harness
from program_harness import (WAIT, Display, check, closed_port, configure, end_processes,
                             prepare_artifacts, program_version, run_guarded, run_isolated, shown,
                             spawn, top_windows, type_path, wait_until)

configure(sys.argv[1], sys.argv[6] if len(sys.argv) > 6 else None)
VERSION = program_version(sys.argv[2])
FAKE_SERVICE = sys.argv[3]
PROJTOOL = sys.argv[4]
ARTIFACTS = sys.argv[5]

DEMO_EMAIL = "demo@fake-service.test"
DEMO_PASSWORD = "fake-demo-password"
APPLICATION_EMAIL = "application@fake-service.test"
APPLICATION_PASSWORD = "fake-application-password"
# A transcribing user of the current version in English; the online service is on.
PREFS = ("LANGUAGE=en\nLAST_VERSION=%s\nGLOBAL_MODE=2\n" % VERSION).encode()
RESULT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data", "services",
                      "transcription_result.json")
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "data",
                      "schemas", "kaproject-V3-project.xsd")
# The side panels' background, the service's buttons (the account panel's login button, a job
# row's buttons) and the text view's transcription cards.
MANAGER_BG = (71, 71, 71)
SERVICE_PINK = (255, 25, 84)
CARD_BG = (253, 235, 228)
# The fake cuts the upload into chunks of this size: the recording takes several.
CHUNK_SIZE = 64 * 1024
# Typed into a new text while the service is gone.
TYPED = "Notes typed while offline"
TOOLS = ("xdotool", "wmctrl", "openbox", "sox", "Xvfb", "xev", "xwininfo", "xmllint")
# The fixture's words, as the taken-over text holds them.
WORDS = ("Guten", "Morgen", "Frau", "Müller", "Hallo")
# The mark of a speaker at a paragraph's start in a saved text's content.
PERSON_MARK = "\uf476"


class Fake:
    """The fake service's executable, started with the demo account in the run's folder; ended
    by its pid when the sub-test ends (the harness ends every process it started)."""

    def __init__(self, folder):
        self.folder = folder
        self.ports_file = os.path.join(folder, "ports.json")
        self.proc = None
        self.start()

    def start(self):
        self.proc = spawn([FAKE_SERVICE, "--port-file", self.ports_file, "--seed", "demo"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.exists(self.ports_file) or
                          self.proc.poll() is not None, WAIT):
            raise RuntimeError("the fake service wrote no port file")
        if self.proc.poll() is not None:
            raise RuntimeError("the fake service ended at its start")
        # The file may still be being written when it appears: read until it parses.
        self.ports = wait_until(self.read_ports, WAIT, poll=0.1)
        self.authority = self.ports["authority"]
        self.url = "https://127.0.0.1:%d" % self.ports["https"]

    def read_ports(self):
        try:
            return json.load(open(self.ports_file))
        except (OSError, ValueError):
            return None

    def end(self):
        end_processes([self.proc])

    def call(self, method, path, body=None):
        """A control call; its JSON answer (None for an empty one)."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.ports["control"], path),
                                         data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as answer:
            text = answer.read()
        return json.loads(text) if text.strip() else None

    def jobs(self):
        return [job for job in self.call("GET", "/control/jobs") if not job.get("deleted")]

    def requests(self):
        return self.call("GET", "/control/requests")

    def hooks(self, **hooks):
        self.call("POST", "/control/jobs/hooks", hooks)

    def chunk_posts(self, technical_id):
        return [r for r in self.requests() if r.get("route") == "jobChunk" and
                r.get("method") == "POST" and r.get("path", "").endswith("/" + technical_id)]


def write_settings(folder, fake):
    settings = os.path.join(folder, "service-settings.json")
    with open(settings, "w") as f:
        json.dump({"serviceUrls": [fake.url], "aiServiceUrls": [fake.url],
                   "applicationEmail": APPLICATION_EMAIL,
                   "applicationPassword": APPLICATION_PASSWORD}, f)
    return settings


def make_recording(path, seconds=30):
    """About `seconds` of a sweeping, pulsing tone, 16 kHz mono WAV, made by sox."""
    subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth",
                    str(seconds), "sine", "300-900", "tremolo", "2", "80"], check=True)
    return path


def crc32_of(path):
    value = 0
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            value = zlib.crc32(block, value)
    return value & 0xFFFFFFFF


def runs_of(image, colour, box, min_width=3):
    """The boxes (left, top, right, bottom) of the separate areas of the colour inside the box:
    the runs of each row at least `min_width` wide, merged with the area of the row above that
    they touch."""
    areas = []
    left, top, right, bottom = box
    for y in range(top, bottom):
        row = image.find_colour(colour, (left, y, right, y + 1))
        if row is None:
            continue
        # The separate runs of this row.
        x = row[0]
        while x < row[2]:
            if image.pixel(x, y) != colour:
                x += 1
                continue
            start = x
            while x < row[2] and image.pixel(x, y) == colour:
                x += 1
            if x - start < min_width:
                continue
            for area in areas:
                if area[3] >= y and start < area[2] and x > area[0]:
                    area[0], area[2], area[3] = min(area[0], start), max(area[2], x), y + 1
                    break
            else:
                areas.append([start, y, x, y + 1])
    return [tuple(area) for area in areas]


def xpath(project, expression):
    """The value of an XPath expression (a count or a string) over the saved project, as
    xmllint prints it."""
    return subprocess.run(["xmllint", "--xpath", expression, project], capture_output=True,
                          text=True, encoding="utf-8").stdout.strip()


def local(*names):
    """The path of elements by their local names (the project's elements are qualified)."""
    return "".join("/*[local-name()='%s']" % name for name in names)


def saved_texts(project, what):
    """The texts of the saved project: each with its title, its paragraphs and its speakers
    (the persons its speaker marks refer to, with their names); None when the file does not
    pass the project schema."""
    if not check(subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, project],
                                capture_output=True).returncode == 0,
                 "%s: the saved file passes the project schema" % what):
        return None
    texts = local("project", "texts", "text")
    texts_found = []
    count = xpath(project, "count(%s)" % texts)
    for number in range(1, int(float(count or 0)) + 1):
        text = "%s[%d]" % (texts, number)
        paragraphs = [xpath(project, "string(%s%s[%d])" % (text, local("content", "p"), p))
                      for p in range(1, int(float(xpath(project, "count(%s%s)" % (
                          text, local("content", "p"))))) + 1)]
        ranges = text + local("metaInfoRanges", "metaInfoRange")
        speakers = []
        for r in range(1, int(float(xpath(project, "count(%s)" % ranges))) + 1):
            person = xpath(project, "string(//*[local-name()='PersonMetaInfo'][@id=%s[%d]/"
                           "@metaInfo]/@person)" % (ranges, r))
            if person:
                speakers.append((person, xpath(project, "string(//*[local-name()='person']"
                                                        "[@id='%s']/@name)" % person)))
        texts_found.append({
            "id": xpath(project, "string(%s/@id)" % text),
            "title": xpath(project, "string(%s/@title)" % text),
            "paragraphs": paragraphs,
            "speakers": speakers,
            "persons": int(float(xpath(project, "count(%s[@document=string(%s/@id)])" % (
                local("project", "persons", "person"), text)) or 0)),
        })
    return texts_found


def check_taken_over_text(project, recording, what):
    """The saved project holds one text, the taken-over one: titled after the recording's file
    name, with the fixture's words and its two speakers."""
    texts = saved_texts(project, what)
    if texts is None:
        return
    if not check(len(texts) == 1, "%s: the saved project holds one text (%d)" % (what,
                                                                                 len(texts))):
        return
    text = texts[0]
    title = os.path.splitext(os.path.basename(recording))[0]
    check(text["title"] == title, "%s: the text is titled after the recording: %r" %
          (what, text["title"]))
    content = "\n".join(text["paragraphs"])
    missing = [word for word in WORDS if word not in content]
    check(not missing, "%s: the text holds the fixture's words (missing %s in %r)" %
          (what, missing, content))
    check(content.count(PERSON_MARK) == 2 and len(text["speakers"]) == 2 and
          len(set(text["speakers"])) == 2 and text["persons"] == 2 and
          all(name for _, name in text["speakers"]),
          "%s: the text has its two speakers, each named (%s, %d persons)" %
          (what, text["speakers"], text["persons"]))


def centre(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


class Session(program_harness.Session):
    """One start of the program on its own project, pointed at the fake."""

    def __init__(self, display, prefix):
        super().__init__(display, prefix, ARTIFACTS)
        run = self.run
        self.folder = os.path.join(run.home, "run")
        os.makedirs(self.folder)
        self.fake = Fake(self.folder)
        self.settings = write_settings(self.folder, self.fake)
        self.recording = make_recording(os.path.join(self.folder, "interview recording.wav"))
        self.project = os.path.join(run.home, "study", "online study.kaproject")
        os.makedirs(os.path.dirname(self.project))
        subprocess.run([PROJTOOL, "generate", self.project, "--texts", "0", "--codes", "0",
                        "--codings", "0"], check=True, stdout=subprocess.DEVNULL)
        run.seed(prefs=PREFS)
        run.env["KA_SERVICE_SETTINGS"] = self.settings
        run.env["SSL_CERT_FILE"] = self.fake.authority
        run.env["KA_TEST_JOB_POLL_MS"] = "1000"
        self.title = self.project + " - kat " + VERSION
        self.timings = {}
        # The account panel's login button, once the first login has found it.
        self.login_button = None

    def start(self):
        """Starts the program on the project (the pointer away from the window: a button under
        it would show its hover colour instead of its own); True once its main window shows."""
        return self.open("-u", "127.0.0.1:%d" % closed_port(), self.project)

    def close(self):
        self.run.end()
        self.fake.end()

    # --- What is on the screen ---

    def left_panel(self, image):
        """The left side panels' box: the side panels' background in the window's left third."""
        frame = self.frame
        return image.find_colour(MANAGER_BG, (frame[0], frame[1], frame[0] +
                                              (frame[2] - frame[0]) // 3, frame[3]))

    def pink_areas(self, image):
        panel = self.left_panel(image) if image else None
        return runs_of(image, SERVICE_PINK, panel) if panel else []

    def card_280(self, image):
        """The automatic-transcription card, the last of the transcription cards in reading
        order (they wrap in a narrow window): the card's box, its parts of the background
        colour (cut apart by the lines of its text) joined by their left edge."""
        cards = self.transcription_cards(image)
        return cards[-1] if cards else None

    def text_rows(self, image):
        """How many light pixels (the rows' labels) the text manager shows below its heading:
        in the upper half of the left side panels, from below the tool bar to the text view."""
        panel = self.left_panel(image) if image else None
        if not panel:
            return 0
        left, middle = panel[0], (panel[1] + panel[3]) // 2
        right = next((x for x in range(left, panel[2])
                      if image.pixel(x, middle) == (255, 255, 255)), panel[2])
        top = next((y for y in range(panel[1], middle) if image.pixel(left + 2, y) == MANAGER_BG),
                   middle)
        return image.count(lambda r, g, b: min(r, g, b) > 170, (left, top + 56, right, middle))

    # --- The user's steps ---

    def login_dialog(self, before, password=DEMO_PASSWORD):
        """Waits for the login dialog, types the e-mail and the password and presses Enter;
        the dialog's window or None."""
        dialog = self.new_window(before, "Login")
        if not check(dialog is not None, "the login dialog opens"):
            self.screen.shot("no-login-dialog")
            return None
        self.run.activate(dialog)
        self.screen.shot("login-dialog")
        self.run.xdo("key", "ctrl+a")
        self.run.xdo("type", "--delay", "30", DEMO_EMAIL)
        self.run.xdo("key", "Tab")
        self.run.xdo("type", "--delay", "30", password)
        self.run.xdo("key", "Return")
        return dialog

    def logged_in_on_fake(self, since):
        """Whether the fake answered a request of the user's with 200 since the sequence."""
        return any(r.get("sequence", 0) > since and r.get("route") == "myuser" and
                   r.get("status") == 200 for r in self.fake.requests())

    def last_sequence(self):
        requests = self.fake.requests()
        return max((r.get("sequence", 0) for r in requests), default=0)

    def login_through_panel(self):
        """The account panel's login button, the dialog; True once the panel shows the e-mail
        (its pink button gone from the panel's bottom)."""
        areas = wait_until(lambda: self.pink_areas(self.screen.shot()), WAIT, poll=0.3)
        self.screen.shot("logged-out")
        if not check(areas, "the account panel shows its login button"):
            return False
        button = max(areas, key=lambda area: area[1])
        self.login_button = button
        before = set(top_windows(self.run))
        since = self.last_sequence()
        started = time.monotonic()
        self.click(centre(button))
        dialog = self.login_dialog(before)
        if dialog is None:
            return False
        check(wait_until(lambda: not shown(self.run, dialog), WAIT),
              "the login dialog closes after the login")
        if not check(wait_until(lambda: self.logged_in_on_fake(since), WAIT, poll=0.3),
                     "the fake records the login"):
            return False
        self.timings["login"] = time.monotonic() - started
        self.run.activate(self.window)
        gone = wait_until(lambda: button not in self.pink_areas(self.screen.shot()), WAIT,
                          poll=0.3)
        check(gone, "the account panel's login button gives way to the e-mail")
        self.screen.shot("logged-in")
        return True

    def click_card(self):
        card = wait_until(lambda: self.card_280(self.screen.shot()), WAIT, poll=0.3)
        if not check(card is not None, "the text view shows the automatic-transcription card"):
            self.screen.shot("no-card")
            return False
        self.click(centre(card))
        return True

    def choose_recording(self, before):
        """The file chooser: the recording's path typed into its location field; then the
        upload dialog's upload button. True once the upload dialog closed."""
        run = self.run
        chooser = self.new_window(before, "Select media files")
        if not check(chooser is not None, "the file chooser opens"):
            self.screen.shot("no-file-chooser")
            return False
        run.activate(chooser)
        self.screen.shot("file-chooser")
        if not check(type_path(run, chooser, self.recording),
                     "the file chooser takes the typed path"):
            self.screen.shot("file-chooser-stays")
            return False
        upload = self.new_window(before | {chooser})
        if not check(upload is not None, "the upload dialog opens"):
            return False
        run.activate(upload)
        self.screen.shot("upload-dialog")
        # The upload button has the focus.
        run.xdo("key", "Return")
        return check(wait_until(lambda: not shown(run, upload), WAIT),
                     "the upload dialog closes with its upload button")

    def wait_job(self, condition, what, seconds=WAIT):
        found = wait_until(lambda: next((job for job in self.fake.jobs() if condition(job)),
                                        None), seconds, poll=0.3)
        check(found is not None, what)
        return found

    def login_button_shown(self, image):
        """Whether the account panel's login button, where the first login found it, shows."""
        box = self.login_button
        return box is not None and any(overlaps(area, box) for area in self.pink_areas(image))

    def take_over_button(self):
        """The job row's pink "Take over" button: the topmost pink area of the left panel that
        is not the account panel's login button."""
        box = self.login_button
        areas = [area for area in self.pink_areas(self.screen.shot())
                 if box is None or not overlaps(area, box)]
        return min(areas, key=lambda area: area[1]) if areas else None

    def job_files(self, technical_id):
        return glob.glob(os.path.join(self.run.home, "**", "jobs", "*", technical_id + ".*"),
                         recursive=True, include_hidden=True)

    def answer_correction_question(self):
        """The question the text view asks once an automatic transcript shows (whether to
        switch on correction mode): a message box of its own, answered with its focused
        button, Yes. True once it has closed and the main window is active again."""
        box = self.message_box()
        if not check(box is not None, "the automatic transcript brings the correction mode's "
                     "question"):
            self.screen.shot("no-question")
            return False
        self.screen.shot("correction-question")
        self.run.activate(box)
        self.run.xdo("key", "Return")
        if not check(wait_until(lambda: not shown(self.run, box), WAIT),
                     "the question closes with its answer"):
            return False
        return self.run.activate(self.window)

    def job_row_buttons(self, image):
        """The pink areas of the left panel in the top job row (the rows' buttons), from left
        to right; slivers (between an icon's parts) are passed by."""
        areas = [area for area in self.pink_areas(image) if area[3] - area[1] >= 8]
        if not areas:
            return []
        top = min(area[1] for area in areas)
        return sorted((area for area in areas if area[1] < top + 8), key=lambda area: area[2])

    def check_no_secrets(self):
        log, err = self.run.log(), self.run.stderr_text()
        for secret in (DEMO_PASSWORD, APPLICATION_PASSWORD):
            check(secret not in log and secret not in err,
                  "no password in the log or on standard error")
        check("Authorization" not in log and "Basic " not in log and "Basic " not in err,
              "no authorisation value in the log or on standard error")

    # --- The failures' steps ---

    def transcription_cards(self, image):
        """The text view's transcription cards in reading order: each card's box, its parts of
        the background colour (cut apart by the lines of its text) joined by their left edge."""
        cards = {}
        for area in runs_of(image, CARD_BG, self.frame, 40):
            if area[2] - area[0] < 80:
                continue
            box = cards.setdefault(area[0], list(area))
            box[1], box[2], box[3] = min(box[1], area[1]), max(box[2], area[2]), max(box[3],
                                                                                   area[3])
        cards = [tuple(box) for box in cards.values() if box[3] - box[1] > 80]
        return sorted(cards, key=lambda box: (box[1], box[0]))

    def boxes(self):
        """The program's message boxes now on the screen (top-level windows without a title)."""
        return [w for w, t in top_windows(self.run).items() if not t]

    def watch_boxes(self, seen, condition):
        """A condition that also remembers every message box and login dialog it sees in
        `seen` (window id to title): a box stays until the user answers it, so each one shown
        is seen by the waits around it."""
        def look():
            if self.run.proc.poll() is None:
                for w, t in top_windows(self.run).items():
                    if not t or t == "Login":
                        seen.setdefault(w, t)

        def watched():
            look()
            value = condition()
            # Also what appeared while the condition was looked at.
            look()
            return value
        return watched

    def hold_chunk(self, nth):
        """The fake holds its answer to the n-th chunk from now on (up to 30 s): the chunk is
        taken, and its answer is lost when the listener stops or the fake ends meanwhile."""
        self.fake.call("POST", "/control/faults", {"route": "jobChunk", "nth": nth,
                                                   "delayMs": 30000})

    def start_upload(self):
        """The card's click while logged in, the file chooser and the upload dialog; the job as
        the fake lists it once it has taken its first chunk, or None."""
        self.fake.hooks(chunkSize=CHUNK_SIZE)
        before = set(top_windows(self.run))
        self.run.activate(self.window)
        if not self.click_card() or not self.choose_recording(before):
            return None
        return self.wait_job(lambda job: job.get("received"), "the upload starts")

    def chunks_answered(self, technical_id, count):
        """Whether the fake has answered (or holds its answer to) `count` chunk posts."""
        return len([r for r in self.fake.chunk_posts(technical_id) if r.get("status")]) >= count

    def uploaded_once(self, technical_id, what):
        """Waits for the upload's end; checks that the fake received the whole file once, its
        CRC-32 matching, every chunk taken once. The job as the fake lists it, or None."""
        size = os.path.getsize(self.recording)
        job = self.wait_job(lambda job: job["technicalId"] == technical_id and
                            job.get("status") != "JOB_IN_UPLOAD" and
                            job.get("received") == [[0, size]],
                            "%s: the upload goes on to its end" % what)
        if job is None:
            self.screen.shot("upload-stuck")
            return None
        whole = crc32_of(self.recording)
        check(job["fileSize"] == size and job["receivedCrc32"] == whole and
              job["checksum"] == whole,
              "%s: the fake received the whole file, its CRC-32 matching" % what)
        taken = [r for r in self.fake.chunk_posts(technical_id) if r.get("status") == 200]
        chunks = -(-size // CHUNK_SIZE)
        check(len(taken) == chunks, "%s: each of the %d chunks taken once (%d taken)" %
              (what, chunks, len(taken)))
        return job

    def take_over(self, technical_id, what):
        """The result handed to the fake and the job moved on; the row's "Take over" clicked:
        True once the text view shows the new text."""
        self.fake.call("POST", "/control/jobs/result",
                       {"technicalId": technical_id,
                        "text": open(RESULT, encoding="utf-8").read()})
        self.fake.call("POST", "/control/jobs/status",
                       {"technicalId": technical_id, "status": "TRANSCRIPT_PROVIDED"})
        self.run.activate(self.window)
        # After a login offered again the service has answered the login before the window
        # shows it: until the login's further requests are done the account panel keeps its
        # login button, and the job list is read again after them.
        if self.login_button is not None:
            check(wait_until(lambda: not self.login_button_shown(self.screen.shot()), WAIT,
                             poll=0.3), "%s: the account panel shows the e-mail" % what)
        button = wait_until(self.take_over_button, WAIT, poll=0.5)
        if not check(button is not None, "%s: the job's row offers 'Take over'" % what):
            self.screen.shot("no-take-over")
            return False
        self.screen.shot("ready-to-take-over")
        self.click(centre(button))

        def taken_over():
            return ("Take over of job %s finished" % technical_id in self.run.log() and
                    self.card_280(self.screen.shot()) is None)
        if not check(wait_until(taken_over, WAIT, poll=0.5),
                     "%s: the take-over makes a new text" % what):
            self.screen.shot("not-taken-over")
            return False
        self.screen.shot("taken-over")
        return True

    def answer_box(self, seen, what, step):
        """Waits for one message box, screenshots it and closes it with Enter; the box's window
        or None."""
        box = wait_until(self.watch_boxes(seen, lambda: next(iter(self.boxes()), None)), WAIT,
                         poll=0.5)
        if not check(box is not None, "%s: a message box tells of it" % what):
            self.screen.shot("no-box")
            return None
        self.run.activate(box)
        self.screen.shot(step)
        self.run.xdo("key", "Return")
        check(wait_until(lambda: not shown(self.run, box), WAIT),
              "%s: Enter closes the box" % what)
        return box


    def type_path(self, chooser, path):
        """Types the path into the file chooser's location field and presses Enter (again
        until the chooser takes it); True once the chooser has closed."""
        self.run.activate(chooser)
        self.screen.shot("media-chooser")
        return check(type_path(self.run, chooser, path), "the file chooser takes the typed path")


def upload_and_take_over(session):
    """From the card's click while logged in to the taken-over text; the job's id or None."""
    run, fake = session.run, session.fake
    fake.hooks(chunkSize=CHUNK_SIZE)
    before = set(top_windows(run))
    run.activate(session.window)
    if not session.click_card():
        return None
    started = time.monotonic()
    if not session.choose_recording(before):
        return None
    size = os.path.getsize(session.recording)
    whole = crc32_of(session.recording)
    job = session.wait_job(lambda job: job.get("status") != "JOB_IN_UPLOAD" and
                           job.get("received") == [[0, size]], "the upload reaches its end")
    if job is None:
        session.screen.shot("upload-stuck")
        return None
    session.timings["upload"] = time.monotonic() - started
    session.screen.shot("uploaded")
    technical_id = job["technicalId"]
    check(job["fileSize"] == size and job["receivedCrc32"] == whole and
          job["checksum"] == whole, "the fake received the whole file once, its CRC-32 matching")
    posts = [r for r in fake.chunk_posts(technical_id) if r.get("status") == 200]
    chunks = -(-size // CHUNK_SIZE)
    check(len(posts) == chunks, "the upload took %d chunks, each once (%d taken)" %
          (chunks, len(posts)))
    check(session.job_files(technical_id), "the job's file is in the account's job folder")

    fake.call("POST", "/control/jobs/result",
              {"technicalId": technical_id, "text": open(RESULT, encoding="utf-8").read()})
    fake.call("POST", "/control/jobs/status",
              {"technicalId": technical_id, "status": "TRANSCRIPT_PROVIDED"})
    button = wait_until(session.take_over_button, WAIT, poll=0.5)
    if not check(button is not None, "at the next poll the job's row offers 'Take over'"):
        session.screen.shot("no-take-over")
        return None
    image = session.screen.shot("ready-to-take-over")
    if image is not None and not os.path.exists(os.path.join(ARTIFACTS, "both-panels.png")):
        image.save(os.path.join(ARTIFACTS, "both-panels.png"))
    started = time.monotonic()
    session.click(centre(button))

    def taken_over():
        # The client has made the text, and the text view shows it instead of its cards.
        return ("Take over of job %s finished" % technical_id in run.log() and
                session.card_280(session.screen.shot()) is None)
    if not check(wait_until(taken_over, WAIT, poll=0.5), "the take-over makes a new text"):
        session.screen.shot("not-taken-over")
        return None
    session.timings["take-over"] = time.monotonic() - started
    session.screen.shot("taken-over")
    return technical_id


def saved_text_steps(session):
    """The taken-over text saved, taken back by Ctrl+Z and brought again by Ctrl+Y, each one
    step, each saved and read back from the file; True when every step got saved."""
    run, project = session.run, session.project
    if not session.answer_correction_question() or not session.save("after the take-over"):
        return False
    session.screen.shot("saved")
    check_taken_over_text(project, session.recording, "after the take-over")
    run.xdo("key", "ctrl+z")

    def gone():
        # The text view shows its cards again and the text manager no row.
        image = session.screen.shot()
        return session.card_280(image) is not None and session.text_rows(image) == 0
    check(wait_until(gone, WAIT, poll=0.5),
          "Ctrl+Z takes the new text back (the cards show again, the text manager is empty)")
    if not session.save("after Ctrl+Z"):
        return False
    session.screen.shot("undone")
    texts = saved_texts(project, "after Ctrl+Z")
    if texts is not None:
        check(texts == [], "after Ctrl+Z the saved project holds no text: %s" %
              [text["title"] for text in texts])
    run.xdo("key", "ctrl+y")
    # The text is listed again (the text view stays with its cards until it is opened).
    check(wait_until(lambda: session.text_rows(session.screen.shot()) > 0, WAIT, poll=0.5),
          "Ctrl+Y brings the text again (the text manager lists it)")
    if not session.save("after Ctrl+Y"):
        return False
    session.screen.shot("redone")
    check_taken_over_text(project, session.recording, "after Ctrl+Y")
    return True


def take_over_again(session, technical_id):
    """The row's "Take over again" (the wide button left of its delete button) clicked: the
    transcript is taken over once more, into another new text; saved, the project holds two
    texts of different names. True when the second text got saved."""
    run, project = session.run, session.project
    run.activate(session.window)

    def delete_button():
        # The row's right end: the square delete button; "Take over again" (of another pink)
        # stands right beside it, wider.
        buttons = session.job_row_buttons(session.screen.shot())
        right = buttons[-1] if buttons else None
        return right if right and (right[2] - right[0]) * 2 < (right[3] - right[1]) * 5 else None
    right = wait_until(delete_button, WAIT, poll=0.5)
    if not check(right, "the taken-over job's row shows 'Take over again' and its delete button"):
        session.screen.shot("no-take-over-again")
        return False
    width = right[2] - right[0]
    button = (right[0] - 3 * width, right[1], right[0] - width, right[3])
    line = "Take over of job %s finished" % technical_id
    before = run.log().count(line)
    session.screen.shot("before-take-over-again")
    session.click(centre(button))
    if not check(wait_until(lambda: run.log().count(line) > before, WAIT, poll=0.5),
                 "'Take over again' takes the transcript over once more"):
        session.screen.shot("not-taken-over-again")
        return False
    # The new text may bring the correction mode's question again.
    box = wait_until(lambda: next(iter(session.boxes()), None), 10, poll=0.5)
    if box is not None:
        run.activate(box)
        run.xdo("key", "Return")
        wait_until(lambda: not shown(run, box), WAIT)
    session.screen.shot("taken-over-again")
    if not session.save("after 'Take over again'"):
        return False
    texts = saved_texts(project, "after 'Take over again'")
    if texts is None:
        return False
    titles = [text["title"] for text in texts]
    return check(len(texts) == 2 and titles[0] != titles[1],
                 "after 'Take over again' the saved project holds two texts of their own "
                 "names: %s" % titles)


def delete_job_from_its_row(session, technical_id):
    """The delete button at the right end of the job's row (beside "Take over again"): the
    fake lists the job no more and its file leaves the account's job folder."""
    files = session.job_files(technical_id)
    if check(len(files) == 1, "before the deletion the job's file is in the job folder"):
        check(os.stat(files[0]).st_mode & 0o777 == 0o600,
              "before the deletion the job's file is readable by its owner only: %o" %
              (os.stat(files[0]).st_mode & 0o777))
    session.run.activate(session.window)

    def delete_button():
        # The row's right end: the square delete button beside "Take over again" (of another
        # pink), no longer the wide "Take over".
        buttons = session.job_row_buttons(session.screen.shot())
        right = buttons[-1] if buttons else None
        return right if right and (right[2] - right[0]) * 2 < (right[3] - right[1]) * 5 else None
    right = wait_until(delete_button, WAIT, poll=0.5)
    if not check(right, "the taken-over job's row shows its delete button"):
        session.screen.shot("no-row-buttons")
        return
    session.screen.shot("before-deletion")
    session.click(centre(right))
    check(wait_until(lambda: all(job.get("technicalId") != technical_id
                                 for job in session.fake.jobs()), WAIT, poll=0.3),
          "the fake lists the job as deleted")
    check(wait_until(lambda: not session.job_files(technical_id), WAIT),
          "the job's file leaves the account's job folder")
    check(wait_until(lambda: not session.job_row_buttons(session.screen.shot()), WAIT,
                     poll=0.5), "the job's row leaves the job panel")
    session.screen.shot("deleted")


def test_walk_through(display):
    """Logged in through the account panel, the recording uploaded through the card in several
    chunks, the result handed to the fake, the row's "Take over": the text shows, the job's
    file stays in the account's job folder, readable by its owner only; the text undone and
    redone, then "Take over again" makes a second text."""
    session = Session(display, "walk")
    try:
        if not session.start() or not session.login_through_panel():
            return
        technical_id = upload_and_take_over(session)
        if technical_id is None:
            return
        files = session.job_files(technical_id)
        if check(len(files) == 1, "the job's file stays in the account's job folder"):
            check(os.stat(files[0]).st_mode & 0o777 == 0o600,
                  "the job's file is readable by its owner only: %o" %
                  (os.stat(files[0]).st_mode & 0o777))
        if saved_text_steps(session) and take_over_again(session, technical_id):
            delete_job_from_its_row(session, technical_id)
        session.check_no_secrets()
        print("(wall times: %s)" % ", ".join("%s %.1f s" % item
                                             for item in session.timings.items()), flush=True)
    finally:
        session.close()


def test_login_asked_for_by_the_card(display):
    """The card clicked while logged out: the login dialog first, and once logged in the file
    chooser, once."""
    session = Session(display, "card-login")
    run = session.run
    try:
        if not session.start():
            return
        before = set(top_windows(run))
        since = session.last_sequence()
        if not session.click_card():
            return
        dialog = session.login_dialog(before)
        if dialog is None:
            return
        check(wait_until(lambda: session.logged_in_on_fake(since), WAIT, poll=0.3),
              "the fake records the login")
        chooser = session.new_window(before | {dialog}, "Select media files")
        if not check(chooser is not None, "after the login the file chooser opens"):
            session.screen.shot("no-file-chooser")
            return
        session.screen.shot("file-chooser")
        choosers = [w for w, title in top_windows(run).items() if title == "Select media files"]
        check(len(choosers) == 1, "one file chooser opens: %s" % choosers)
        check(not shown(run, dialog), "the login dialog has closed")
        run.activate(chooser)
        run.xdo("key", "Escape")
        check(wait_until(lambda: not shown(run, chooser), WAIT), "Escape closes the file chooser")
        run.activate(session.window)
        session.screen.shot("chooser-closed")
        # The main window takes the keys again: no second dialog waits in the way.
        check(not [w for w, title in top_windows(run).items()
                   if title in ("Select media files", "Login")],
              "neither a second file chooser nor a second login dialog opens")
        session.close_window("after the card's login")
        session.check_no_secrets()
    finally:
        session.close()


def stored_anywhere(session, secret):
    """The preference files of the run holding the text."""
    found = []
    for path in glob.glob(os.path.join(session.run.cfg, "*.pref")):
        if secret.encode() in open(path, "rb").read():
            found.append(path)
    return found


def test_wrong_password(display):
    """A wrong password: the service's refusal is shown once, the login is offered again and
    nothing of the credentials is kept; the right password then logs in."""
    session = Session(display, "wrong-password")
    run = session.run
    try:
        if not session.start():
            return
        before = set(top_windows(run))
        # The card, clicked twice quickly, asks for the login once.
        card = wait_until(lambda: session.card_280(session.screen.shot()), WAIT, poll=0.3)
        if not check(card is not None, "the text view shows the automatic-transcription card"):
            return
        run.xdo("mousemove", str(centre(card)[0]), str(centre(card)[1]), "click", "--repeat",
                "2", "--delay", "80", "1")
        dialog = session.login_dialog(before, password="wrong-" + DEMO_PASSWORD)
        check(list(top_windows(run).values()).count("Login") <= 1,
              "the card clicked twice opens one login dialog")
        if dialog is None:
            return
        refusal = session.message_box(dialog)
        if not check(refusal is not None, "the refusal is shown once the login dialog closed"):
            session.screen.shot("no-refusal")
            return
        session.screen.shot("refusal")
        titles = top_windows(run)
        check(list(titles.values()).count("Login") <= 1, "at most one login dialog is open")
        run.activate(refusal)
        run.xdo("key", "Return")
        check(wait_until(lambda: not shown(run, refusal), WAIT), "the refusal's box closes")
        check(not stored_anywhere(session, DEMO_EMAIL) and
              not stored_anywhere(session, "wrong-" + DEMO_PASSWORD),
              "nothing of the refused login is in the preference files")
        # The login is offered again: the same dialog, or a new one.
        again = wait_until(lambda: next((w for w, t in top_windows(run).items()
                                         if t == "Login"), None), WAIT)
        if not check(again is not None, "the login is offered for another try"):
            session.screen.shot("no-second-try")
            return
        since = session.last_sequence()
        retry = session.login_dialog(before | {refusal} - {again})
        if retry is None:
            return
        check(wait_until(lambda: session.logged_in_on_fake(since), WAIT, poll=0.3),
              "the right password then logs in")
        check(wait_until(lambda: not shown(run, retry), WAIT), "the login dialog closes")
        # The card's click goes on after the login: its file chooser, declined here.
        chooser = session.new_window(before | {refusal, dialog, retry}, "Select media files")
        if not check(chooser is not None, "after the login the card's file chooser opens"):
            return
        run.activate(chooser)
        run.xdo("key", "Escape")
        check(wait_until(lambda: not shown(run, chooser), WAIT), "Escape closes the file chooser")
        run.activate(session.window)
        session.screen.shot("logged-in")
        session.close_window("after the wrong password")
        session.check_no_secrets()
    finally:
        session.close()


def told_once(session, seen, what):
    """Checks that the waits saw one message box and at most one login dialog, and that no box
    shown since waits for an answer (a box stays until the user answers it)."""
    session.watch_boxes(seen, lambda: True)()
    boxes = [w for w, t in seen.items() if not t]
    logins = [w for w, t in seen.items() if t == "Login"]
    check(len(boxes) == 1, "%s: told once (%d message boxes shown)" % (what, len(boxes)))
    check(len(logins) <= 1, "%s: at most one login dialog offered (%d)" % (what, len(logins)))


def offered_login(session, seen, what):
    """Waits for the login dialog the program offers; its window or None."""
    login = wait_until(session.watch_boxes(seen, lambda: next(
        (w for w, t in top_windows(session.run).items() if t == "Login"), None)), WAIT, poll=0.5)
    if not check(login is not None, "%s: the login is offered again" % what):
        session.screen.shot("no-login-offered")
    return login


def test_listener_stopped(display):
    """The service's listener stops while the fake holds its answer to the third chunk: the lost
    connection is told once and the login offered; the job's file stays; once the listener runs
    again and the user has logged in through the offered dialog, the upload goes on at the first
    missing byte (the held chunk is not sent again) and the run goes on to the take-over."""
    what = "listener stopped"
    session = Session(display, "listener-stopped")
    fake = session.fake
    try:
        if not session.start() or not session.login_through_panel():
            return
        session.hold_chunk(3)
        job = session.start_upload()
        if job is None:
            return
        technical_id = job["technicalId"]
        if not check(wait_until(lambda: session.chunks_answered(technical_id, 3), WAIT,
                                poll=0.3), "%s: the third chunk reaches the fake" % what):
            return
        fake.call("POST", "/control/listeners", {"name": "https", "running": False})
        seen = {}
        if session.answer_box(seen, what, "connection-lost") is None:
            return
        login = offered_login(session, seen, what)
        if login is None:
            return
        check(session.job_files(technical_id), "%s: the job's file stays" % what)
        session.screen.shot("login-offered")
        # The held chunk was taken before its answer was lost.
        missing = 3 * CHUNK_SIZE
        held = [job for job in fake.jobs() if job["technicalId"] == technical_id]
        check(held and held[0].get("received") == [[0, missing]],
              "%s: the fake holds the first three chunks: %s" %
              (what, held[0].get("received") if held else None))
        fake.call("POST", "/control/listeners", {"name": "https", "running": True})
        since = session.last_sequence()
        if session.login_dialog(set()) is None:
            return
        if not check(wait_until(lambda: session.logged_in_on_fake(since), WAIT, poll=0.3),
                     "%s: the offered login logs in" % what):
            return
        if session.uploaded_once(technical_id, what) is None:
            return
        offers = [json.loads(r["responseBody"]) for r in fake.requests()
                  if r.get("sequence", 0) > since and r.get("route") == "jobNextChunk" and
                  r.get("status") == 200]
        check(offers and offers[0].get("offset") == missing,
              "%s: after the login the upload goes on at the first missing byte %d (offered: %s)"
              % (what, missing, offers[0] if offers else None))
        # Before the take-over, which asks about the correction mode in a box of its own.
        told_once(session, seen, what)
        if not session.take_over(technical_id, what):
            return
        check(session.job_files(technical_id), "%s: the job's file stays after the take-over" %
              what)
        session.check_no_secrets()
    finally:
        session.close()


def test_chunk_refused(display):
    """The service refuses the second chunk with 500: the job panel tells it once, the job's row
    and file stay, and after the next login the upload goes on to its end."""
    what = "chunk refused"
    session = Session(display, "chunk-refused")
    fake = session.fake
    try:
        if not session.start() or not session.login_through_panel():
            return
        fake.call("POST", "/control/faults", {"route": "jobChunk", "nth": 2, "status": 500})
        job = session.start_upload()
        if job is None:
            return
        technical_id = job["technicalId"]
        seen = {}
        if session.answer_box(seen, what, "chunk-refused") is None:
            return
        check(session.job_files(technical_id), "%s: the job's file stays" % what)
        session.screen.shot("after-refusal")
        told_once(session, seen, what)
        # The next login, in the program's next start on the same home, goes on with the upload.
        session.close_window(what)
        if not session.start() or not session.login_through_panel():
            return
        if session.uploaded_once(technical_id, what) is None:
            return
        check(session.job_files(technical_id), "%s: the job's file stays after the upload" %
              what)
        session.check_no_secrets()
    finally:
        session.close()


def test_service_ended(display):
    """The fake's process ends while it holds its answer to the third chunk: the failure is told
    once; the program then takes typing in a new text, and the close through the window manager
    asks to save, saves the typed words and exits 0 with the job's file kept."""
    what = "service ended"
    session = Session(display, "service-ended")
    run, fake = session.run, session.fake
    try:
        if not session.start() or not session.login_through_panel():
            return
        session.hold_chunk(3)
        job = session.start_upload()
        if job is None:
            return
        technical_id = job["technicalId"]
        if not check(wait_until(lambda: session.chunks_answered(technical_id, 3), WAIT,
                                poll=0.3), "%s: the third chunk reaches the fake" % what):
            return
        fake.proc.kill()
        fake.proc.wait()
        seen = {}
        if session.answer_box(seen, what, "connection-lost") is None:
            return
        login = offered_login(session, seen, what)
        if login is None:
            return
        # The service is gone: the user declines the login.
        run.activate(login)
        run.xdo("key", "Escape")
        check(wait_until(lambda: not shown(run, login), WAIT),
              "%s: Escape closes the login dialog" % what)
        session.screen.shot("login-declined")
        check(session.job_files(technical_id), "%s: the job's file stays" % what)
        told_once(session, seen, what)
        # The program takes typing: the type-manually card makes a new text, the words go in.
        run.activate(session.window)
        cards = wait_until(session.watch_boxes(seen, lambda: session.transcription_cards(
            session.screen.shot())), WAIT, poll=0.3)
        if not check(len(cards) == 3, "%s: the text view shows its three cards" % what):
            return
        before = set(top_windows(run))
        session.click(centre(cards[1]))
        # The card asks for the new text's recording first.
        chooser = session.new_window(before, "Load media")
        if not check(chooser is not None, "%s: the type-manually card asks for a recording" %
                     what):
            session.screen.shot("no-media-chooser")
            return
        if not session.type_path(chooser, session.recording):
            return
        # The new text's properties open over it; Enter keeps them.
        properties = session.message_box(chooser)
        if not check(properties is not None, "%s: the new text's properties show" % what):
            return
        run.activate(properties)
        session.screen.shot("new-text")
        run.xdo("key", "Return")
        if not check(wait_until(lambda: not shown(run, properties), WAIT),
                     "%s: Enter closes the new text's properties" % what):
            return
        if not check(wait_until(lambda: not session.transcription_cards(session.screen.shot()),
                                WAIT, poll=0.3),
                     "%s: the text view shows the new text" % what):
            session.screen.shot("no-new-text")
            return
        run.activate(session.window)
        frame = session.frame
        session.click(((frame[0] + frame[2]) // 2, frame[1] + (frame[3] - frame[1]) * 3 // 10))
        run.xdo("type", "--delay", "30", TYPED)
        session.screen.shot("typed")
        # The close asks to save; the user saves.
        subprocess.run(["wmctrl", "-i", "-c", session.window], env=run.env)
        box = session.message_box()
        if not check(box is not None, "%s: the close asks to save" % what):
            session.screen.shot("no-save-question")
            return
        run.activate(box)
        session.screen.shot("save-question")
        run.xdo("key", "Return")
        check(run.wait_exit() == 0, "%s: the close through the window manager exits 0" % what)
        check(TYPED.encode() in open(session.project, "rb").read(),
              "%s: the saved project holds the typed words" % what)
        check(session.job_files(technical_id), "%s: the job's file is kept at the end" % what)
    finally:
        session.close()


def test_session_refused(display):
    """The service refuses the account's credentials at a job poll: the user is told once that
    the session has ended and offered the login; the same credentials log in again, and the job
    is listed again in its state (it goes on to the take-over) with its file still there."""
    what = "session refused"
    session = Session(display, "session-refused")
    fake = session.fake
    try:
        if not session.start() or not session.login_through_panel():
            return
        job = session.start_upload()
        if job is None:
            return
        technical_id = job["technicalId"]
        if session.uploaded_once(technical_id, what) is None:
            return
        session.screen.shot("uploaded")
        fake.call("POST", "/control/faults", {"route": "jobs", "nth": 1, "status": 401})
        seen = {}
        if session.answer_box(seen, what, "session-ended") is None:
            return
        if offered_login(session, seen, what) is None:
            return
        check(session.job_files(technical_id), "%s: the job's file stays" % what)
        since = session.last_sequence()
        if session.login_dialog(set()) is None:
            return
        if not check(wait_until(lambda: session.logged_in_on_fake(since), WAIT, poll=0.3),
                     "%s: the same credentials log in again" % what):
            return
        session.screen.shot("logged-in-again")
        # Before the take-over, which asks about the correction mode in a box of its own.
        told_once(session, seen, what)
        if not session.take_over(technical_id, what):
            return
        check(session.job_files(technical_id), "%s: the job's file stays after the take-over" %
              what)
        session.check_no_secrets()
    finally:
        session.close()



def held_requests(fake, route, since):
    """The fake's GET requests of the route since the sequence, from the first it held (a
    scripted fault) on; None while it holds none."""
    requests = [r for r in fake.requests() if r.get("sequence", 0) > since and
                r.get("route") == route and r.get("method") == "GET"]
    first = next((n for n, r in enumerate(requests) if r.get("faulted")), None)
    return None if first is None else requests[first:]


def test_killed_during_upload(display):
    """The program is killed (SIGKILL) during an upload; at its next start the recovery is taken
    and the login resumes the upload while the fake holds the user requests after the login's
    job list, the resumed upload's among them (30 s, beyond the client's attempt of 20 s):
    meanwhile the window takes a click (the card's file chooser opens) and the close through the
    window manager ends the program with 0, each within the first held request's attempt, so
    nothing waited for that attempt."""
    what = "killed during an upload"
    session = Session(display, "killed-upload")
    run, fake = session.run, session.fake
    try:
        if not session.start() or not session.login_through_panel():
            return
        session.hold_chunk(3)
        job = session.start_upload()
        if job is None:
            return
        technical_id = job["technicalId"]
        if not check(wait_until(lambda: session.chunks_answered(technical_id, 3), WAIT,
                                poll=0.3), "%s: the third chunk reaches the fake" % what):
            return
        run.proc.kill()
        run.proc.wait()
        check(session.job_files(technical_id), "%s: the job's file stays" % what)
        # The resumed upload logs in again and asks for the user after the login's job list:
        # the fake holds every such request.
        fake.call("DELETE", "/control/faults")
        since = session.last_sequence()
        fake.call("POST", "/control/faults", {"route": "myuser", "delayMs": 30000,
                                              "after": "jobs"})
        # The next start offers the recovery first; the user takes it.
        run.pointer_away()
        run.start("-u", "127.0.0.1:%d" % closed_port(), session.project)
        dialog = program_harness.message_box(run, "Project recovery will be tried")
        if not check(dialog is not None, "%s: the next start offers the recovery" % what):
            return
        session.screen.shot("recovery")
        program_harness.answer(run, dialog, "Return")
        if not run.wait_started() or not session.find_window() or \
                not session.login_through_panel():
            return
        held = wait_until(lambda: held_requests(fake, "myuser", since), WAIT, poll=0.1)
        if not check(held, "%s: the fake holds the resumed upload's user request" % what):
            return
        since_held = time.monotonic()

        # The held request's attempt ends at the client's attempt time (20 s) after it reached
        # the fake, on the fake's own clock; a retry would follow that end.
        attempt_end = held[0]["timeMs"] / 1000 + 20

        def within_attempt():
            # Within the first held request's attempt: nothing has waited for that attempt.
            return time.time() < attempt_end
        # A click while it holds it: the card opens its file chooser.
        before = set(top_windows(run))
        run.activate(session.window)
        card = wait_until(lambda: session.card_280(session.screen.shot()), WAIT, poll=0.1)
        if not check(card is not None, "%s: the text view shows its card" % what):
            return
        clicked = time.monotonic()
        session.click(centre(card))
        chooser = session.new_window(before, "Select media files")
        opened = time.monotonic()
        check(chooser is not None and within_attempt(),
              "%s: the card's click opens the file chooser while the request is held" % what)
        session.timings["click to chooser"] = opened - clicked
        if chooser is None:
            return
        session.screen.shot("chooser-while-held")
        run.activate(chooser)
        run.xdo("key", "Escape")
        check(wait_until(lambda: not shown(run, chooser), WAIT),
              "%s: Escape closes the file chooser" % what)
        if not check(within_attempt(),
                     "%s: the held request's attempt still runs before the close" % what):
            return
        window = session.window
        closing = time.monotonic()
        subprocess.run(["wmctrl", "-i", "-c", window], env=run.env)
        status = run.wait_exit()
        ended = time.monotonic()
        session.timings["close to end"] = ended - closing
        session.timings["held request to end"] = ended - since_held
        check(status == 0, "%s: the close exits 0 (got %s)" % (what, status))
        check(within_attempt(), "%s: the program ended within the held request's attempt" % what)
        check(session.job_files(technical_id), "%s: the job's file is kept at the end" % what)
        session.check_no_secrets()
        print("(wall times: %s)" % ", ".join("%s %.2f s" % item
                                             for item in session.timings.items()), flush=True)
    finally:
        session.close()


def main():
    if not prepare_artifacts(TOOLS, ARTIFACTS):
        return 1
    only = [name for name in os.environ.get("KA_PROGRAM_TESTS", "").split(",") if name]

    def body(step):
        with Display("1600x1000") as display:
            for test in (test_walk_through, test_login_asked_for_by_the_card,
                         test_wrong_password, test_listener_stopped, test_chunk_refused,
                         test_service_ended, test_session_refused,
                         test_killed_during_upload):
                if only and test.__name__ not in only:
                    continue
                step[0] = test.__name__
                run_isolated(test.__name__, test, display)
    return run_guarded(body)


if __name__ == "__main__":
    sys.exit(main())

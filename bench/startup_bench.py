#!/usr/bin/env python3
"""Start-up time of the real program: from starting the process to the log line
"ka start finished", under a virtual display, with the update address pointing at a port that
refuses connections and at a server that accepts and never answers. Each start gets a fresh
home with the language and the last version seeded. Prints the median and the spread, and the
yardstick: the same start with the main window's shell alone (KA_TEST_SHELL_WINDOW), without its
composition; target: the composed start at most 2 times the shell's.

With a project tool, also the start with a generated project of about 40 MB named on the command
line, until the log line "Project loaded" (the status is set just before it), against the
yardstick "projtool dump" of the same file (the reader alone) plus the shell's start-up; target:
at most 1.15 times. The difference is the main window's share of the load (status texts, cursor,
the managers' initialisation, the init notification).

Usage: startup_bench.py <kat> <Version.h> [runs] [<projtool>]   (no display needed: it starts
its own)
"""
import glob
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

KAT = sys.argv[1]
VERSION = re.search(r'VERSION\[\] = "([^"]+)"', open(sys.argv[2]).read()).group(1)
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 7
PROJTOOL = sys.argv[4] if len(sys.argv) > 4 else None


def start_display():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1920x1080x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        number += os.read(read_end, 16)
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def one_start(display, update_address, shell=False, project=None):
    home = tempfile.mkdtemp(prefix="kat-bench-")
    cfg = os.path.join(home, ".config", "ka")
    os.makedirs(cfg, mode=0o700)
    with open(os.path.join(cfg, "prefs.pref"), "w") as f:
        f.write("LANGUAGE=en\nLAST_VERSION=%s\n" % VERSION)
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               LANG="C.UTF-8")
    if shell:
        env["KA_TEST_SHELL_WINDOW"] = "1"
    begin = time.monotonic()
    arguments = [KAT, "-u", update_address] + ([project] if project else [])
    proc = subprocess.Popen(arguments, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    pattern = os.path.join(cfg, "logs", "log_*_%d.txt" % proc.pid)
    awaited = "Project loaded: " if project else "ka start finished"
    elapsed = None
    while time.monotonic() - begin < 120 and proc.poll() is None:
        logs = glob.glob(pattern)
        if logs and awaited in open(logs[0], errors="replace").read():
            elapsed = time.monotonic() - begin
            break
        time.sleep(0.005)
    proc.terminate()
    proc.wait()
    return elapsed


def generated_project(folder):
    """A generated project of about 40 MB, written by the project tool."""
    path = os.path.join(folder, "large study.kaproject")
    subprocess.run([PROJTOOL, "generate", path, "--texts", "200", "--words", "10500", "--codes",
                    "300", "--codings", "50000", "--ai-dialogs", "20", "--ai-comments", "200"],
                   check=True)
    return path


def dump_time(path):
    begin = time.monotonic()
    subprocess.run([PROJTOOL, "dump", path], check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - begin


def main():
    xvfb, display = start_display()
    refused = socket.socket()
    refused.bind(("127.0.0.1", 0))
    refused_port = refused.getsockname()[1]
    refused.close()
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(16)
    try:
        for label, address in (("update port refused", "127.0.0.1:%d" % refused_port),
                               ("update server never answers",
                                "127.0.0.1:%d" % silent.getsockname()[1])):
            times = [one_start(display, address) for _ in range(RUNS)]
            ok = [t for t in times if t is not None]
            print("%-28s median %.3f s  min %.3f s  max %.3f s  (%d of %d starts)" % (
                label, statistics.median(ok), min(ok), max(ok), len(ok), RUNS))
        address = "127.0.0.1:%d" % refused_port
        composed = [t for t in (one_start(display, address) for _ in range(RUNS)) if t]
        shell = [t for t in (one_start(display, address, True) for _ in range(RUNS)) if t]
        print("%-28s median %.3f s  (yardstick)" % ("shell window alone", statistics.median(shell)))
        print("%-28s median %.3f s  ratio %.2f (target 2.0)" % (
            "composed window", statistics.median(composed),
            statistics.median(composed) / statistics.median(shell)))
        if PROJTOOL:
            folder = tempfile.mkdtemp(prefix="kat-bench-project-")
            project = generated_project(folder)
            size = os.path.getsize(project) / (1024 * 1024)
            dump = statistics.median([dump_time(project) for _ in range(RUNS)])
            loaded = [t for t in (one_start(display, address, project=project)
                                  for _ in range(RUNS)) if t]
            shutil.rmtree(folder, ignore_errors=True)
            yardstick = dump + statistics.median(shell)
            print("%-28s median %.3f s  (%.1f MB)" % ("projtool dump", dump, size))
            print("%-28s median %.3f s  (yardstick: dump + shell)" % ("dump + shell start",
                                                                      yardstick))
            print("%-28s median %.3f s  ratio %.2f (target 1.15)  window's share %.3f s  "
                  "(%d of %d starts)" % (
                      "start with the project", statistics.median(loaded),
                      statistics.median(loaded) / yardstick,
                      statistics.median(loaded) - yardstick, len(loaded), RUNS))
    finally:
        silent.close()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()

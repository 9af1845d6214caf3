#!/usr/bin/env python3
"""The start's walk of a pak folder by one or more builds of the program, side by side.

For each PROGRAM (a built quillmoor) and the FUNCTIONS that make its start's walk
(comma-separated, as callgrind names them): the time from its start to the "Starting " line
(the menu made), the median of RUNS runs, each in a fresh HOME with the pak folder set to
PAK; then one run under callgrind collecting inside those functions alone: the instructions
there, the entries the walk read (the system's listing calls: readdir returns each entry
once, "." and ".." and the end of each folder opened besides) and the instructions per entry
read. Needs a display: run it under tools/with-xvfb.sh.

Usage: pak_walk.py PAK [--runs N] [--keep DIR] PROGRAM FUNCTIONS [PROGRAM FUNCTIONS ...]
(--keep: each profile stays in DIR, for callgrind_annotate.)
"""
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def start(command, home, pak):
    """Starts `command` in a fresh HOME on `pak`; seconds until the menu is made."""
    config = os.path.join(home, "walk.ini")
    with open(config, "w") as f:
        f.write('set pakdir "%s"\n' % pak)
    env = dict(os.environ, HOME=home)
    begun = time.monotonic()
    child = subprocess.Popen(command + ["-c", config], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env, text=True)
    took = None
    for line in child.stdout:
        if line.startswith("Starting "):
            took = time.monotonic() - begun
            break
    child.send_signal(signal.SIGTERM)
    child.stdout.close()
    child.wait()
    return took


def profile(path):
    """Instructions collected and the calls of the system's listing functions."""
    names, calls, total = {}, {}, 0
    callee = None
    with open(path) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = max(total, int(line.split()[1]))
            elif line.startswith("cfn="):
                m = re.match(r"cfn=\((\d+)\)\s*(.*)", line.strip())
                if m:
                    if m.group(2):
                        names[m.group(1)] = m.group(2)
                    callee = names.get(m.group(1))
                else:
                    callee = line[4:].strip()
            elif line.startswith("fn="):
                m = re.match(r"fn=\((\d+)\)\s*(.*)", line.strip())
                if m and m.group(2):
                    names[m.group(1)] = m.group(2)
            elif line.startswith("calls=") and callee is not None:
                calls[callee] = calls.get(callee, 0) + int(line.split()[0][6:])
    def count(pattern):
        return sum(n for name, n in calls.items() if re.fullmatch(pattern, name))
    return total, count(r"(__)?readdir(64)?"), count(r"(__)?opendir")


def main():
    args = sys.argv[1:]
    pak = os.path.abspath(args.pop(0))
    runs, keep = 5, None
    while args and args[0] in ("--runs", "--keep"):
        if args[0] == "--runs":
            runs = int(args[1])
        else:
            keep = os.path.abspath(args[1])
        args = args[2:]
    for i, (program, functions) in enumerate(zip(args[0::2], args[1::2])):
        times = []
        for _ in range(runs):
            with tempfile.TemporaryDirectory() as home:
                times.append(start([program], home, pak))
        with tempfile.TemporaryDirectory() as home:
            out = os.path.join(keep or home, "callgrind.out.%d" % i)
            toggles = ["--toggle-collect=" + f for f in functions.split(",")]
            start(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                   "--callgrind-out-file=" + out] + toggles + [program], home, pak)
            total, listed, opened = profile(out)
        entries = listed - 3 * opened
        shown = ", ".join("%.3f" % t if t is not None else "none" for t in times)
        print("%s\n  to the menu: median %.3f s (%s)\n  walk: %d instructions, %d folders "
              "opened, %d entries read, %.0f instructions per entry read" %
              (program, statistics.median(t for t in times if t is not None), shown, total,
               opened, entries, total / max(entries, 1)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Splits a callgrind profile of frame_bench --profile into our own code and the GL stack.

Our code is everything that runs in the program's own object (the engine is linked
statically into it) and in the C and C++ runtime it calls; a call from our object into
the GL driver, the GL dispatch libraries or the window system counts, with all it
does, as GL stack. Usage: callgrind_own.py PROFILE FRAMES [MHZ]
"""
import re
import sys

RUNTIME = re.compile(r"/(libc|libm|libstdc\+\+|libgcc_s)\.so")


def main():
    path, frames = sys.argv[1], int(sys.argv[2])
    mhz = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    names = {}  # compressed object ids
    exe = None
    exclusive = 0     # instructions in our object itself
    runtime = 0       # calls from our object into the C and C++ runtime, inclusive
    gl = 0            # calls from our object into anything else, inclusive
    current_ob = None
    call_ob = None
    pending_call = False

    def obj(value):
        m = re.match(r"\((\d+)\)\s*(.*)", value)
        if not m:
            return value
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), "?")

    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("cmd:"):
                exe = "/" + line.split()[1].split("/")[-1]
            elif line.startswith("ob="):
                current_ob = obj(line[3:])
            elif line.startswith("cob="):
                call_ob = obj(line[4:])
            elif line.startswith("calls="):
                pending_call = True
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                ours = current_ob is not None and exe is not None and current_ob.endswith(exe)
                if pending_call:
                    callee = call_ob if call_ob is not None else current_ob
                    if ours and not callee.endswith(exe):
                        if RUNTIME.search(callee):
                            runtime += cost
                        else:
                            gl += cost
                    pending_call = False
                    call_ob = None
                elif ours:
                    exclusive += cost
    own = exclusive + runtime
    text = "%.0f instructions per frame in our code (%.0f of them in the C/C++ runtime), " \
        "%.0f in the GL stack and other libraries it calls" % (
            own / frames, runtime / frames, gl / frames)
    if mhz > 0:
        text += "; at one instruction per cycle and %.0f MHz: %.3f ms" % (
            mhz, own / frames / (mhz * 1e3))
    print(text)


if __name__ == "__main__":
    main()

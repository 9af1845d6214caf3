#!/usr/bin/env bash
# The program under a real address-space limit, from 540 to 900 MiB in steps
# of 20, three runs each: it starts, TR3 JUNGLE is loaded on the console, a
# screenshot is taken and quit is typed. Prints one line per run: the limit,
# how the run ended (exit code, signal, or hung), whether the level was shown
# (loaded, never refused or let go), how many screenshots were written and
# how many of them are whole pictures, and its key log lines.
#
#   bash bench/oom_prlimit.sh PROGRAM [FIRST LAST STEP RUNS]
#
# A limit of 0 runs without one. Each line also gives the peak resident
# memory (VmHWM) at the menu and once the level is shown with its screenshot.
#
# Needs QUILLMOOR_TEST_DATA (tr3/JUNGLE.TR2), Xvfb, xdotool and prlimit. Each
# run has a fresh HOME; one private Xvfb serves them all. OOM_PRLIMIT_LOGS, a
# folder: each run's whole log is kept there.
set -uo pipefail

program=$(realpath "${1:?usage: oom_prlimit.sh PROGRAM [FIRST LAST STEP RUNS]}")
first=${2:-540}
last=${3:-900}
step=${4:-20}
runs=${5:-3}
level="${QUILLMOOR_TEST_DATA:?set QUILLMOOR_TEST_DATA}/tr3/JUNGLE.TR2"
[ -r "$level" ] || { echo "no $level"; exit 1; }

# One private Xvfb for every run, which repeats no key a busy machine holds.
if [ -z "${OOM_PRLIMIT_DISPLAY:-}" ]; then
    OOM_PRLIMIT_DISPLAY=1 XVFB_OPTIONS="-ardelay 30000" \
        exec bash "$(dirname "$0")/../tools/with-xvfb.sh" bash "$0" "$@"
fi
work=$(mktemp -d /tmp/oom-prlimit.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The software renderer's threads held to two, as on a small machine: each
# thread's own C heap reserves 64 MiB of address space, so with one thread a
# core (8 here) the start alone takes 0.6 to 1.6 GiB, by the threads' timing.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"

# Waits up to $2 seconds for the extended pattern $1 in the run's log; false
# when the program ended first or the time ran out.
waitFor() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ]; do
        grep -qE "$1" "$log" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# The peak resident memory of process $1 so far, in MiB.
peakOf() {
    awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null || echo "-"
}

# Types $1 on the console and Return.
typeLine() {
    xdotool windowfocus --sync "$window" type --delay 20 "$1" >/dev/null 2>&1
    xdotool windowfocus --sync "$window" key Return >/dev/null 2>&1
}

oneRun() {
    local limit=$1 home="$work/home"
    rm -rf "$home"
    mkdir -p "$home"
    log="$work/log"
    if [ "$limit" -gt 0 ]; then
        HOME="$home" prlimit --as=$((limit * 1024 * 1024)) -- "$program" >"$log" 2>&1 &
    else
        HOME="$home" "$program" >"$log" 2>&1 &
    fi
    pid=$!
    local menuPeak="-" shownPeak="-"
    window=""
    if waitFor "^Starting " 60; then
        window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    fi
    if [ -n "$window" ]; then
        sleep 2
        menuPeak=$(peakOf "$pid")
        xdotool windowfocus --sync "$window" key grave >/dev/null 2>&1
        typeLine "load $level"
        waitFor "^> load" 30
        # Typed while the level loads: its line runs once the load's frame ends.
        typeLine "sshot"
        waitFor "^> sshot" 120 &&
            waitFor "sshot-Error|Error saving image|^> quit" 5 ||
            [ -n "$(find "$home/.Quillmoor/sshots" -name '*.png' 2>/dev/null)" ]
        sleep 2
        shownPeak=$(peakOf "$pid")
        typeLine "quit"
    fi
    local deadline=$((SECONDS + 120)) how
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        how="hung"
    else
        wait "$pid"
        local status=$?
        if [ $status -gt 128 ] && [ $status -lt 192 ]; then
            how="signal $(kill -l $((status - 128)) 2>/dev/null || echo $status)"
        else
            how="exit $status"
        fi
    fi
    local shots whole=0 shown=no leftovers lines
    shots=$(find "$home/.Quillmoor/sshots" -name '*.png' 2>/dev/null | wc -l)
    for png in "$home"/.Quillmoor/sshots/*.png; do
        [ -f "$png" ] && identify -regard-warnings "$png" >/dev/null 2>&1 && whole=$((whole + 1))
    done
    # Loaded, and neither refused nor let go after.
    grep -q "^Loading $level" "$log" && ! grep -qE "Out of memory loading level|level is let go" "$log" &&
        shown=yes
    leftovers=$(find "$home" -name '*quillmoor-tmp*' 2>/dev/null | wc -l)
    lines=$(grep -E "Out of memory|reserve|Error|Could not|ends!|Can't find Lara" "$log" | sort | uniq -c |
        sed -e 's/^ *//' -e "s|$level|JUNGLE.TR2|g" | tr '\n' ';')
    [ -n "$window" ] || lines="(no window) $lines"
    runNumber=$((runNumber + 1))
    [ -z "${OOM_PRLIMIT_LOGS:-}" ] || cp "$log" "$OOM_PRLIMIT_LOGS/$limit-$runNumber.log"
    printf '%4d MiB  %-14s shown=%-3s shots=%s whole=%s temporaries=%s peak=%s/%s MiB  %s\n' \
        "$limit" "$how" "$shown" "$shots" "$whole" "$leftovers" "$menuPeak" "$shownPeak" "$lines"
}

runNumber=0
echo "program: $program"
for limit in $(seq "$first" "$step" "$last"); do
    for _ in $(seq "$runs"); do
        oneRun "$limit"
    done
done

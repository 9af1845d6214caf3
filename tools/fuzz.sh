#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz,
# writes their seed corpora and runs each target for a fixed time. Fails on any crash, timeout,
# out-of-memory or sanitizer report. Every reader bounds what it makes by a budget far below
# 512 MB and its time by the bytes it is given, so a single allocation of 512 MB or more, or an
# input that takes more than 10 s of CPU time, is a finding too. That bound counts the process's
# CPU time (FuzzSupport), so a busy machine, which stretches only the wall clock, fails no input;
# libFuzzer's own -timeout, which counts wall-clock time, stays at 120 s, against hangs only.
#
#   bash tools/fuzz.sh [SECONDS] [TARGET...]     (default 30 s each, all targets)
#
# QUILLMOOR_FUZZ_WORK: folder for corpora, crash inputs and logs (default: a fresh temporary
#   folder, kept when a target fails). Corpora there grow from run to run.
# QUILLMOOR_FUZZ_PARALLEL: how many targets run at once (default 1).
# QUILLMOOR_FUZZ_RSS_MB: memory limit of each target in MB (default 2048).
# QUILLMOOR_FUZZ_CPU_SECONDS: CPU time one input may take (default 10).
# QUILLMOOR_TEST_DATA: real game files to seed from (default ../shared/testdata when present);
#   they are copied into the work folder only.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
all_targets=(fuzz_level fuzz_sfx fuzz_script fuzz_pcx fuzz_ttf fuzz_lps fuzz_command)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
parallel=${QUILLMOOR_FUZZ_PARALLEL:-1}
build=build-fuzz

if [ -z "${QUILLMOOR_TEST_DATA:-}" ] && [ -d ../shared/testdata ]; then
    export QUILLMOOR_TEST_DATA="$(cd ../shared/testdata && pwd)"
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUILLMOOR_FUZZ=ON -DQUILLMOOR_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -- -j"${QUILLMOOR_FUZZ_BUILD_JOBS:-3}"

fresh_work=0
if [ -n "${QUILLMOOR_FUZZ_WORK:-}" ]; then
    work=$QUILLMOOR_FUZZ_WORK
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-fuzz.XXXXXX")
    fresh_work=1
fi
work=$(cd "$work" && pwd)
"$build/test/fuzz/fuzz_seeds" "$work/corpus"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Quoted: the checkout path may hold spaces.
export LSAN_OPTIONS="suppressions='$PWD/test/lsan.supp':print_suppressions=0"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true
export QUILLMOOR_FUZZ_CPU_SECONDS="${QUILLMOOR_FUZZ_CPU_SECONDS:-10}"

# The CPU time bound stops an input that only spins (given 1 s here), whatever the load.
mkdir -p "$work/logs" "$work/artifacts/fuzz_cpu_bound"
if QUILLMOOR_FUZZ_CPU_SECONDS=1 "$build/test/fuzz/fuzz_cpu_bound" -runs=1 -timeout=120 \
    -artifact_prefix="$work/artifacts/fuzz_cpu_bound/" >"$work/logs/fuzz_cpu_bound.log" 2>&1 ||
    ! grep -q 'took more than 1 s of CPU time' "$work/logs/fuzz_cpu_bound.log"; then
    echo "== the CPU time bound did not stop a spinning input (log $work/logs/fuzz_cpu_bound.log)"
    exit 1
fi
echo "== fuzz_cpu_bound: a spinning input stopped after 1 s of CPU time"

# libFuzzer cuts every input at 1 MB unless told otherwise; real levels and
# sample files are larger, so those targets take the length of their largest seed.
max_len_option() {
    local t=$1 largest
    case $t in
    fuzz_level | fuzz_sfx) ;;
    *) return 0 ;;
    esac
    largest=$(find "$work/corpus/$t" -type f -printf '%s\n' | sort -n | tail -1)
    if [ -n "$largest" ] && [ "$largest" -gt 1048576 ]; then echo "-max_len=$largest"; fi
}

run_target() {
    local t=$1
    mkdir -p "$work/corpus/$t" "$work/artifacts/$t" "$work/logs"
    # shellcheck disable=SC2046
    "$build/test/fuzz/$t" "$work/corpus/$t" -max_total_time="$seconds" -timeout=120 \
        -rss_limit_mb="${QUILLMOOR_FUZZ_RSS_MB:-2048}" -malloc_limit_mb=512 -close_fd_mask=1 \
        -print_final_stats=1 $(max_len_option "$t") \
        -artifact_prefix="$work/artifacts/$t/" >"$work/logs/$t.log" 2>&1
}

failed=()
pids=()
names=()
wait_one() {
    local pid=${pids[0]} t=${names[0]}
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
    if wait "$pid"; then
        echo "== $t: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/logs/$t.log" |
            grep -o '[0-9]*$') runs, no crash"
    else
        echo "== $t: FAILED (log $work/logs/$t.log)"
        grep -E 'ERROR:|SUMMARY:|runtime error|Test unit written' "$work/logs/$t.log" | head -20
        failed+=("$t")
    fi
}
for t in "${targets[@]}"; do
    while [ ${#pids[@]} -ge "$parallel" ]; do wait_one; done
    run_target "$t" &
    pids+=($!)
    names+=("$t")
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]}; inputs in $work/artifacts"
    exit 1
fi
[ "$fresh_work" = 1 ] && rm -rf "$work"
echo "fuzzing: no crash in ${targets[*]} (${seconds} s each)"

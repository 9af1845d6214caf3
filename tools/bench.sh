#!/usr/bin/env bash
# Builds the benchmarks in a Release build directory (build-bench) and runs
# them all under a private Xvfb display.
#   tools/bench.sh                 load and frame figures
#   tools/bench.sh --callgrind     also our own code's instructions per frame,
#                                  counted by callgrind, for each level
# Extra arguments after the options go to the benchmark programs, e.g.
# --benchmark_filter=Frame. QUILLMOOR_TEST_DATA names the real level files;
# without it the benchmarks use synthetic levels.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
callgrind=0
if [ "${1:-}" = "--callgrind" ]; then
    callgrind=1
    shift
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BENCH=ON \
    -DQUILLMOOR_TESTS=ON >/dev/null
ninja -C "$build" -j3 load_bench frame_bench limits_bench

cd "$build/bench"
bash "$root/tools/with-xvfb.sh" ./load_bench "$@"
bash "$root/tools/with-xvfb.sh" ./frame_bench "$@"
bash "$root/tools/with-xvfb.sh" ./limits_bench "$@"

if [ "$callgrind" = 1 ]; then
    # Instructions are counted only inside Render::display, on frames after the
    # warm-up turns; the load before them runs uninstrumented (still slow).
    frames=32
    mhz=$(awk -F: '/^cpu MHz/ { print $2; exit }' /proc/cpuinfo)
    for level in 0 1 2; do
        out="$build/bench/callgrind.frame.$level"
        if bash "$root/tools/with-xvfb.sh" valgrind --tool=callgrind --instr-atstart=no \
            --callgrind-out-file="$out" ./frame_bench --profile "$level" "$frames" \
            >"$out.log" 2>&1; then
            echo "callgrind, level $level: $(python3 "$root/bench/callgrind_own.py" "$out" "$frames" "$mhz")"
        else
            echo "callgrind run of level $level failed, see $out.log"
        fi
    done
fi

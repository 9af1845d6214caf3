#!/usr/bin/env bash
# Builds Quillmoor three times (plain Debug, Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer, and Release as the README's run command builds it), fuzzes every
# file reader for a short fixed time, and runs every test of the three builds, each build's
# under a private Xvfb server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
if [ -z "${QUILLMOOR_TEST_DATA:-}" ] && [ -d ../shared/testdata ]; then
    export QUILLMOOR_TEST_DATA="$(cd ../shared/testdata && pwd)"
fi
echo "Test data: ${QUILLMOOR_TEST_DATA:-none (real-file tests are skipped)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_SANITIZE=ON \
    -DQUILLMOOR_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
# Release defines NDEBUG: the C library's assert is off there, our own assertions are not.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BENCH=OFF >/dev/null
cmake --build build-release -j"$jobs"

# Every file reader under libFuzzer (clang, ASan+UBSan) for a short fixed time.
if [ "${QUILLMOOR_FUZZ_SECONDS:-30}" != "0" ]; then
    echo "== fuzzing"
    QUILLMOOR_FUZZ_PARALLEL="${QUILLMOOR_FUZZ_PARALLEL:-5}" QUILLMOOR_FUZZ_BUILD_JOBS="$jobs" \
        bash tools/fuzz.sh "${QUILLMOOR_FUZZ_SECONDS:-30}"
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The three trees' tests run side by side, each on a display of its own (the tests that
# must run alone on theirs wait only for their own tree's), each logged whole, then shown in
# turn.
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
trees=(build-asan build build-release)
names=("sanitizer build" "plain build" "release build")
pids=()
for tree in "${trees[@]}"; do
    bash tools/with-xvfb.sh ctest --test-dir "$tree" -j"$jobs" --output-on-failure \
        >"$logs/$tree.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!trees[@]}"; do
    result=0
    wait "${pids[$i]}" || result=$?
    echo "== ${names[$i]}"
    cat "$logs/${trees[$i]}.log"
    if [ "$result" -ne 0 ]; then
        echo "== ${names[$i]}: tests failed (exit $result)"
        failed=1
    fi
done
exit "$failed"

#!/usr/bin/env bash
# Builds Quillmoor three times (plain Debug, Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer, and Release as the README's run command builds it), fuzzes every
# file reader for a short fixed time, and runs every test of the three builds under a private
# Xvfb server.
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
echo "== sanitizer build"
bash tools/with-xvfb.sh ctest --test-dir build-asan -j"$jobs" --output-on-failure
echo "== plain build"
bash tools/with-xvfb.sh ctest --test-dir build -j"$jobs" --output-on-failure
echo "== release build"
bash tools/with-xvfb.sh ctest --test-dir build-release -j"$jobs" --output-on-failure

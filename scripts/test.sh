#!/bin/sh
# Installs what is missing, builds everything twice (plain, then with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both;
# then runs the sound tests, whose mixer shares its channels with SDL's audio
# thread, under ThreadSanitizer. Every build treats compiler warnings as
# errors (RUX_WERROR), the web page's and the fuzzing build's too.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUX_WERROR=ON
cmake --build "$top/build" -j "$jobs"
(cd "$top/build" && ctest --output-on-failure -j "$jobs")

cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DRUX_SANITIZE=ON -DRUX_BENCHMARKS=OFF -DRUX_WERROR=ON
cmake --build "$top/build-asan" -j "$jobs"
(cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DRUX_TSAN=ON -DRUX_BENCHMARKS=OFF -DRUX_WERROR=ON
cmake --build "$top/build-tsan" -j "$jobs" --target mix_test smp_test
(cd "$top/build-tsan" && ctest --output-on-failure -j "$jobs" -R '^(Mix|Smp)[A-Za-z]*[./]')

# A short run of every fuzz harness, four at a time (scripts/fuzz.sh runs
# them longer).
FUZZ_JOBS=${FUZZ_JOBS:-4} RUX_WERROR=ON "$top/scripts/fuzz.sh" 10

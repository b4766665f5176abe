#!/bin/bash
# Builds every fuzz harness (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds,
# then reports per harness the executions, coverage and findings. Exits 1 when
# any harness found a fault (its input is kept under findings/), 2 on a usage
# or build error.
#
#   scripts/fuzz.sh SECONDS [HARNESS...]
#
# Environment:
#   FUZZ_BUILD   build folder (default <top>/build-fuzz); it keeps the grown
#                corpus of every harness between runs (corpus/<harness>)
#   FUZZ_JOBS    harnesses run at the same time (default 1)
#   FUZZ_BUILDJOBS  parallel compile jobs (default: all processors)
#   RUX_WERROR   ON: compiler warnings are errors (as in CI; default OFF)
set -u

# The whole script is one function, read in full before it runs, so that
# editing the file during a long run cannot change the running script.
fuzzmain()
{
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/toolchain.sh"
if [ $# -lt 1 ] || ! [ "$1" -ge 1 ] 2>/dev/null; then
    echo "Usage: scripts/fuzz.sh SECONDS [HARNESS...]" >&2
    exit 2
fi
seconds=$1
shift
build=${FUZZ_BUILD:-$top/build-fuzz}
jobs=${FUZZ_JOBS:-1}

# --- Build -------------------------------------------------------------------
mkdir -p "$build"
CC=clang-$LLVM_VERSION CXX=clang++-$LLVM_VERSION cmake -S "$top/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRUX_WERROR="${RUX_WERROR:-OFF}" > "$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; echo "fuzz: configuring failed" >&2; exit 2; }
# squeezer makes the packed seeds of the unpacker harness.
targets="fuzzers squeezer"
cmake --build "$build" -j "${FUZZ_BUILDJOBS:-$(nproc 2>/dev/null || echo 2)}" --target $targets > "$build/build.log" 2>&1 ||
    { tail -40 "$build/build.log" >&2; echo "fuzz: building failed" >&2; exit 2; }

# --- Seeds -------------------------------------------------------------------
# Made afresh every run from real files; the grown corpus is kept apart.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/common"
"$top/fuzz/common-seeds.sh" "$seeds/common" > "$build/seeds.log" 2>&1 ||
    { cat "$build/seeds.log" >&2; echo "fuzz: making the common seed files failed" >&2; exit 2; }
export SQUEEZER=$build/tools/squeezer/squeezer
for s in $(cut -d' ' -f2 "$build/harnesses.txt" | sort -u); do
    dir=$s
    # The two disk tools share the seeds of the D64 layout.
    case $s in */diskpull/fuzz|*/diskrelabel/fuzz) dir=$top/lib/d64/fuzz ;; esac
    [ -x "$dir/seeds.sh" ] || continue
    "$dir/seeds.sh" "$seeds" "$build" "$seeds/common" >> "$build/seeds.log" 2>&1 ||
        { cat "$build/seeds.log" >&2; echo "fuzz: $dir/seeds.sh failed" >&2; exit 2; }
done

# --- Runs --------------------------------------------------------------------
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
scratchroot=/dev/shm
[ -d "$scratchroot" ] && [ -w "$scratchroot" ] || scratchroot=$build

harnesses=$(cut -d' ' -f1 "$build/harnesses.txt")
[ $# -gt 0 ] && harnesses="$*"

run_one()
{
    local h=$1
    mkdir -p "$build/corpus/$h" "$build/logs" "$seeds/$h"
    rm -rf "$build/findings/$h"
    mkdir -p "$build/findings/$h"
    local scratch
    scratch=$(mktemp -d "$scratchroot/ruxfuzz-$h.XXXXXX")
    local ok=0
    (cd "$build/findings/$h" && TMPDIR=$scratch "$build/$h" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$build/findings/$h/" \
        "$build/corpus/$h" "$seeds/$h") > "$build/logs/$h.log" 2>&1 || ok=1
    rm -rf "$scratch"
    echo $ok > "$build/logs/$h.status"
}

running=0
for h in $harnesses; do
    if [ ! -x "$build/$h" ]; then
        echo "fuzz: no harness $h" >&2
        exit 2
    fi
    run_one "$h" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

# --- Report ------------------------------------------------------------------
found=0
printf '%-18s %8s %12s %9s %7s %7s %7s  %s\n' harness seconds executions exec/s cov ft corpus findings
for h in $harnesses; do
    log=$build/logs/$h.log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    last=$(grep -E '(cov|ft): [0-9]+' "$log" | tail -1)
    cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
    corp=$(ls "$build/corpus/$h" | wc -l)
    artifacts=$(ls "$build/findings/$h" 2>/dev/null | tr '\n' ' ')
    status=$(cat "$build/logs/$h.status" 2>/dev/null || echo 1)
    verdict=none
    if [ -n "$artifacts" ] || [ "$status" != 0 ]; then
        verdict="FOUND: ${artifacts:-see $log}"
        found=1
    fi
    printf '%-18s %8s %12s %9s %7s %7s %7s  %s\n' "$h" "$seconds" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$corp" "$verdict"
done
if [ $found -ne 0 ]; then
    echo "fuzz: findings are in $build/findings/<harness>/, logs in $build/logs/" >&2
    return 1
fi
return 0
}

fuzzmain "$@"

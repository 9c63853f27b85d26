#!/usr/bin/env bash
# Opens damaged copies of a listing under AddressSanitizer and UndefinedBehaviorSanitizer, each open with a
# time limit (10 s) and a memory limit (64 MiB of engine heap; 2 GiB of the whole process), and counts
# crashes, hangs, leaks, readers left running and the heap peak of an open.
#
#   scripts/reliability-mutation.sh [COUNT (20000)] [PARALLEL RUNS (8)] [FORMAT (sqlite or jet)]
#
# Builds into build-sanitize/ (SANITIZE_BUILD_DIR) with SORVIX_SANITIZE=ON; only the driver is built there.
# Jet listings (FORMAT jet) are read by the Jet reader of the ordinary build, in its sandbox, as the window
# reads them: the sanitizers' own memory reservations do not fit the reader's limits.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
count=${1:-20000}
runs=${2:-8}
format=${3:-sqlite}
build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/setup.sh" >"$work/setup.log" || { tail -30 "$work/setup.log"; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIX_SANITIZE=ON >"$work/build.log"
cmake --build "$build" --target reliability_open_mutants >>"$work/build.log" || { tail -30 "$work/build.log"; exit 1; }
driver=$build/tests/reliability_open_mutants
reader=()
if [[ $format == jet ]]; then
    reader=("$BUILD_DIR/src/sorvix-jet-reader")
fi
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:hard_rss_limit_mb=2048:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# One run over seeds [first, end): started again after the seed that crashed, hung or leaked, so that
# every seed is tried and every failure counted.
run() {
    local first=$1 end=$2 log=$work/run$1
    mkdir -p "$log.d"
    while ((first < end)); do
        local code=0
        timeout 3600 "$driver" "$first" $((end - first)) "$log.d" "${reader[@]}" >"$log.out" 2>"$log.err" || code=$?
        grep '^summary' "$log.out" >>"$log.summaries" || true
        if ((code == 0)); then
            break
        fi
        local seed
        seed=$(grep -o '^seed [0-9]*' "$log.out" | tail -1 | cut -d' ' -f2)
        if ((code == 2)); then
            echo "hang $seed" >>"$log.failures"
        elif grep -q 'LeakSanitizer' "$log.err"; then
            echo "leak $seed" >>"$log.failures"
            cp "$log.err" "$build/leak-$seed.txt"
            break
        else
            echo "crash $seed (exit $code)" >>"$log.failures"
            cp "$log.err" "$build/crash-$seed.txt"
        fi
        first=$((seed + 1))
    done
}

per=$(((count + runs - 1) / runs))
start=$(date +%s)
for ((i = 0; i < runs; i++)); do
    from=$((i * per))
    to=$(((i + 1) * per < count ? (i + 1) * per : count))
    run "$from" "$to" &
done
wait
elapsed=$(($(date +%s) - start))

cat "$work"/run*.summaries | awk -v elapsed="$elapsed" '
    { opened += $3; if ($5 > slowest) slowest = $5; if ($7 > peak) peak = $7; over += $9; left += $11
      for (i = 13; i <= NF; i++) { split($i, o, ":"); outcomes[o[1]] += o[2] } }
    END {
        printf "opened %d damaged listings in %d s; slowest open %.1f ms; largest heap peak of an open %.1f MiB; opens over 64 MiB: %d; processes left after an open: %d\n",
            opened, elapsed, slowest, peak / 1024, over, left
        printf "outcomes (0 tree, -1 not a listing, else the error number):"
        for (k in outcomes) printf " %s:%d", k, outcomes[k]
        printf "\n"
    }'
crashes=$(cat "$work"/run*.failures 2>/dev/null | grep -c '^crash' || true)
hangs=$(cat "$work"/run*.failures 2>/dev/null | grep -c '^hang' || true)
leaks=$(cat "$work"/run*.failures 2>/dev/null | grep -c '^leak' || true)
left=$(cat "$work"/run*.summaries | awk '{ left += $11 } END { print left + 0 }')
echo "crashes $crashes, hangs $hangs, leaks $leaks, processes left $left"
cat "$work"/run*.failures 2>/dev/null || true
((crashes == 0 && hangs == 0 && leaks == 0 && left == 0))

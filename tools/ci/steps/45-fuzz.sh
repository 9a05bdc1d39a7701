#!/usr/bin/env bash
# libFuzzer under ASan/UBSan: every target first replays its regression cases
# (fuzz/regressions/<target>/, inputs that once broke a promise), then fuzzes
# for a bounded time from the committed seed corpus (fuzz/corpus/<target>/).
# A crash fails the step; its input is copied into fuzz/regressions/<target>/
# so that it can be committed and is replayed by every later run.
# Each target fuzzes FUZZ_SECONDS seconds: by default 35 in CI (CI=true, as
# CI services set it), where the time is spent once per change, and 5 on a
# developer's machine, where the step is re-run often and the regressions and
# the corpus replay carry most of the value.
set -euo pipefail
root=$(pwd)
if [[ -n ${FUZZ_SECONDS:-} ]]; then
    seconds=$FUZZ_SECONDS
    why="FUZZ_SECONDS"
elif [[ ${CI:-} == true ]]; then
    seconds=35
    why="the CI length, CI=true"
else
    seconds=5
    why="the local default; CI=true or FUZZ_SECONDS=35 for the CI length"
fi
[[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || { echo "FUZZ_SECONDS must be a positive whole number, not '$seconds'" >&2; exit 2; }
echo "fuzzing ${seconds}s per target ($why)"
[[ -z ${ORVIK_CI_NOTES:-} ]] || echo "fuzzed ${seconds}s per target ($why)" >>"$ORVIK_CI_NOTES"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin="$root/build/fuzz/fuzz"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=()
for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done

# Targets whose fuzzing still finds open faults: their regressions and seed
# corpus are replayed, but they are not fuzzed here until the faults are
# mended, so that a run's outcome does not depend on its random seed. Name
# each with its fault, as "[fuzz_x]=1  # what breaks"; none is open today.
declare -A replay_only=()

failed=()
for t in "${targets[@]}"; do
    regressions="$root/fuzz/regressions/$t"
    if compgen -G "$regressions/*" >/dev/null; then
        echo "-- $t: replaying $(ls "$regressions" | wc -l) regression case(s)"
        if ! "$bin/$t" -runs=1 "$regressions"/* >"$work/$t.replay.log" 2>&1; then
            tail -n 40 "$work/$t.replay.log"
            failed+=("$t (regression)")
            continue
        fi
    fi

    if [[ -n ${replay_only[$t]:-} ]]; then
        echo "-- $t: replaying the seed corpus only (open faults, see the list above)"
        if ! "$bin/$t" -runs=0 "$root/fuzz/corpus/$t" >"$work/$t.log" 2>&1; then
            tail -n 40 "$work/$t.log"
            failed+=("$t (corpus)")
        fi
        [[ -z ${ORVIK_CI_NOTES:-} ]] || echo "$t: corpus and regressions replayed, not fuzzed (open faults)" >>"$ORVIK_CI_NOTES"
        continue
    fi

    # New inputs go to a scratch copy; the committed corpus is only read.
    mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
    echo "-- $t: fuzzing for ${seconds}s"
    if "$bin/$t" "$work/$t/corpus" "$root/fuzz/corpus/$t" \
            -max_total_time="$seconds" -max_len=2048 -timeout=10 -use_value_profile=1 \
            -artifact_prefix="$work/$t/artifacts/" -print_final_stats=1 >"$work/$t.log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$work/$t.log" | tr '\n' ' '
        echo
    else
        tail -n 60 "$work/$t.log"
        mkdir -p "$regressions"
        for a in "$work/$t/artifacts"/*; do
            [[ -e $a ]] || continue
            cp "$a" "$regressions/"
            echo "kept $(basename "$a") as fuzz/regressions/$t/$(basename "$a"): commit it with the fix"
        done
        failed+=("$t")
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz failures: ${failed[*]}"
    exit 1
fi

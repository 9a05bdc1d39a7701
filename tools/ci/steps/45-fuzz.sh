#!/usr/bin/env bash
# libFuzzer under ASan/UBSan: every target first replays its regression cases
# (fuzz/regressions/<target>/, inputs that once broke a promise), then fuzzes
# for a bounded time from the committed seed corpus (fuzz/corpus/<target>/).
# A crash fails the step; its input is copied into fuzz/regressions/<target>/
# so that it can be committed and is replayed by every later run.
# FUZZ_SECONDS sets the time per target (default 35).
set -euo pipefail
root=$(pwd)
seconds=${FUZZ_SECONDS:-35}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin="$root/build/fuzz/fuzz"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=()
for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done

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

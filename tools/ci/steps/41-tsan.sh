#!/usr/bin/env bash
# The whole suite under ThreadSanitizer, above all the concurrency test: many
# threads in the library at once on shared inputs and disjoint outputs; any
# race report fails it. (The allocation-counting tests skip themselves here:
# TSan's runtime owns operator new.)
set -euo pipefail
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
cmake --preset tsan >/dev/null
cmake --build --preset tsan

# Some kernels randomise the address space more than this TSan runtime can
# map ("unexpected memory mapping"); it then runs with randomisation off.
run=()
if ! probe=$(build/tsan/tests/concurrency/concurrency_tests --gtest_list_tests 2>&1); then
    if grep -q "unexpected memory mapping" <<<"$probe"; then
        echo "note: running ThreadSanitizer with address-space randomisation off" >&2
        run=(setarch "$(uname -m)" -R)
    else
        echo "$probe" >&2
        exit 1
    fi
fi
"${run[@]}" ctest --preset tsan -j2

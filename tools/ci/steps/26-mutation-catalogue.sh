#!/usr/bin/env bash
# The mutation run's planted faults still fit the sources: every fault of
# tools/mutation/catalogue.py finds its text exactly once in its file, and
# every shader mutant of tests/webgpu/mutants.mjs matches its shader. Seconds,
# nothing built; the run itself (the mutation step) is on demand, so without
# this an edit of the library could leave a fault behind unnoticed until then.
set -euo pipefail
status=0
python3 tools/mutation/run.py --check || status=1
node tests/webgpu/mutants.mjs --sources src/orvik_gpu/shaders || status=1
exit $status

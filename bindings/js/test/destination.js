// The check every function with an optional destination gets: called without
// one it returns a new array of the right length; called with one it writes
// that array, returns it, and gives the same numbers.

import assert from 'node:assert/strict';

/** Runs each case [name, call(dst?), length] without and with a destination filled with NaN. */
export function checkDestinations(cases) {
    for (const [name, call, n] of cases) {
        const fresh = call();
        assert.equal(fresh.length, n, name);
        const dst = new Float64Array(n).fill(NaN);
        assert.equal(call(dst), dst, name);
        assert.deepEqual(dst, fresh, name);
    }
}

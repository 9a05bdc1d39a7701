// The README's first example, run as a user would run it: it must work as
// printed against the package.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { root } from './refdata.js';

const readme = readFileSync(new URL('bindings/js/README.md', root), 'utf8');
const blocks = [...readme.matchAll(/```js\n([\s\S]*?)```/g)].map((m) => m[1]);

/** Runs `code` as a user's module beside the tests, so that 'orvik' resolves as it does for them; returns its output. */
function run(code) {
    const file = fileURLToPath(new URL('./readme-example.mjs', import.meta.url));
    writeFileSync(file, code);
    try {
        const result = spawnSync(process.execPath, [file], { encoding: 'utf8' });
        assert.equal(result.status, 0, result.stderr);
        return result.stdout;
    } finally {
        rmSync(file);
    }
}

test('the README examples run', () => {
    assert.match(blocks[0], /^import \* as orvik from 'orvik';/);
    assert.match(run(blocks[0]), /^1\.04719755119659\d*\n/, 'the first line is fsDistance, about π/3');
    // The walk, which continues the first example's import.
    const walk = blocks.find((b) => b.includes('pglGeodesicTranslateMeters'));
    assert.ok(walk, 'the README walks through S³');
    assert.match(run(`import * as orvik from 'orvik';\n${walk}`), /^1234(\.0*\d{0,2})?\n|^1233\.99\d*\n/, 'the walk is 1234 km');
});

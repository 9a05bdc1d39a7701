// The README's first example, run as a user would run it: it must work as
// printed against the package.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { root } from './refdata.js';

test('the README example runs', () => {
    const readme = readFileSync(new URL('bindings/js/README.md', root), 'utf8');
    const example = /```js\n([\s\S]*?)```/.exec(readme)[1];
    assert.match(example, /^import \* as orvik from 'orvik';/);
    // Beside the tests, so that 'orvik' resolves as it does for them.
    const file = fileURLToPath(new URL('./readme-example.mjs', import.meta.url));
    writeFileSync(file, example);
    try {
        const run = spawnSync(process.execPath, [file], { encoding: 'utf8' });
        assert.equal(run.status, 0, run.stderr);
        assert.match(run.stdout, /^1\.04719755119659\d*\n/, 'the first line is fsDistance, about π/3');
    } finally {
        rmSync(file);
    }
});

// Every code block of the package README, run as a user would run it against
// the package: each must print, line by line, what its `// prints:` comments
// say. A block that takes a GPUDevice `device` gets one of Dawn's (the
// `webgpu` package of the repository's bindings/js).

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { root } from './refdata.js';

const readme = readFileSync(new URL('bindings/js/README.md', root), 'utf8');
const blocks = [...readme.matchAll(/```(\w+)\n([\s\S]*?)```/g)].map((m) => ({ language: m[1], code: m[2] }));
const dawn = pathToFileURL(createRequire(new URL('bindings/js/package.json', root)).resolve('webgpu'));

/** What a block says it prints: the text after each `// prints:`, without a closing remark in parentheses. */
const promised = (code) => [...code.matchAll(/\/\/ prints: (.*)$/gm)].map((m) => m[1].replace(/ \([^()]*\)$/, ''));

/** Runs `code` as a user's module beside the tests, so that 'orvik' resolves as it does for them; returns its output. */
function run(code) {
    const file = fileURLToPath(new URL('./readme-example.mjs', import.meta.url));
    writeFileSync(file, code);
    try {
        const result = spawnSync(process.execPath, [file], { encoding: 'utf8', env: { ...process.env, EGL_PLATFORM: 'surfaceless' } });
        assert.equal(result.status, 0, result.stderr);
        return result.stdout;
    } finally {
        rmSync(file);
    }
}

test('every JavaScript block of the README runs and prints what it says', () => {
    const js = blocks.filter((b) => b.language === 'js');
    assert.ok(js.length >= 5, `the README has ${js.length} JavaScript blocks`);
    assert.match(js[0].code, /^import \* as orvik from 'orvik';/);
    for (const { code } of js) {
        let program = /^import \* as orvik from 'orvik';/m.test(code) ? code : `import * as orvik from 'orvik';\n${code}`;
        if (/\bdevice\b/.test(code)) {
            program = `import { create, globals } from '${dawn}';\nObject.assign(globalThis, globals);\n` +
                // The GPU object kept in a variable: collected early, it aborts the process at its end.
                `const gpu = create(['backend=opengles']);\n` +
                `const adapter = await gpu.requestAdapter({ featureLevel: 'compatibility' });\n` +
                `const device = await adapter.requestDevice();\n${program}\n// Dawn wants its device destroyed and the process ended.\ndevice.destroy();\nprocess.exit(0);\n`;
        }
        const expected = promised(code);
        assert.ok(expected.length > 0, `a block says what it prints:\n${code}`);
        assert.deepEqual(run(program).trimEnd().split('\n'), expected, code);
    }
});

test('the README\'s other blocks are the install, which the package\'s CI makes from the tarball', () => {
    assert.deepEqual(blocks.filter((b) => b.language !== 'js').map((b) => b.code.trim()), ['npm install orvik']);
});

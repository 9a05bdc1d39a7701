// The hand-written types against the module: every runtime export is
// declared, with a doc comment, and used by the strict TypeScript consumer;
// nothing is declared that the module lacks.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import * as orvik from 'orvik';
import * as webgpu from 'orvik/webgpu';

// Names that begin with _ are hooks for the package's own tests, undeclared.
const exported = Object.keys(orvik).filter((name) => !name.startsWith('_'));

const dts = readFileSync(new URL('orvik.d.ts', import.meta.resolve('orvik')), 'utf8');
const consumer = readFileSync(new URL('./types/consumer.ts', import.meta.url), 'utf8');

test('orvik.d.ts declares exactly the module exports, each with a doc comment', () => {
    const declared = new Map();
    for (const m of dts.matchAll(/(\/\*\*[\s\S]*?\*\/\s*)?export (?:function|const) (\w+)/g)) {
        declared.set(m[2], declared.get(m[2]) || Boolean(m[1]));
    }
    assert.deepEqual([...declared.keys()].sort(), exported.sort());
    assert.deepEqual([...declared].filter(([, documented]) => !documented).map(([name]) => name), []);
    for (const m of dts.matchAll(/(\/\*\*[\s\S]*?\*\/\s*)?export (?:type|interface) (\w+)/g)) {
        assert.ok(m[1], `type ${m[2]} has a doc comment`);
    }
});

test('the strict consumer uses every export', () => {
    assert.deepEqual(exported.filter((name) => !new RegExp(`orvik\\.${name}\\b`).test(consumer)), []);
});

test('webgpu.d.ts declares exactly the exports of orvik/webgpu, each with a doc comment, and its consumer uses them', () => {
    const text = readFileSync(new URL('webgpu.d.ts', import.meta.resolve('orvik')), 'utf8');
    const declared = [...text.matchAll(/(\/\*\*[\s\S]*?\*\/\s*)?export (?:function|const) (\w+)/g)];
    assert.deepEqual(declared.map((m) => m[2]).sort(), Object.keys(webgpu).sort());
    for (const m of text.matchAll(/(\/\*\*[\s\S]*?\*\/\s*)?export (?:type|interface|function) (\w+)/g)) assert.ok(m[1], `${m[2]} has a doc comment`);
    const use = readFileSync(new URL('./types/webgpu-consumer.ts', import.meta.url), 'utf8');
    assert.deepEqual(Object.keys(webgpu).filter((name) => !new RegExp(`\\b${name}\\(`).test(use)), []);
});

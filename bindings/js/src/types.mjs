// Writes orvik.d.ts from src/orvik.d.ts: the unions of the WGSL texts' names
// and of the compute pipelines come from the catalogue of the module just
// built (imported from ../orvik.js), so they follow the library's lists.
// Usage: node src/types.mjs   (after orvik.wasm is in place)

import { readFileSync, writeFileSync } from 'node:fs';

import * as orvik from '../orvik.js';

const cat = orvik.catalogue();
const quote = (s) => `'${s}'`;
const marks = {
    WGSL_TEXT_NAMES: cat.texts.map((t) => quote(t.name)).join(' | '),
    COMPUTE_PIPELINE_KINDS: `{ ${cat.compute.map((p) => `${p.kind}: ${p.value};`).join(' ')} }`,
    COMPUTE_PIPELINE_VALUES: cat.compute.map((p) => p.value).join(' | '),
};
const template = readFileSync(new URL('./orvik.d.ts', import.meta.url), 'utf8');
const text = template
    .split('\n')
    .filter((line) => !line.startsWith('//!'))
    .join('\n')
    .replace(/@([A-Z_]+)@/g, (whole, name) => {
        if (!(name in marks)) throw new Error(`src/orvik.d.ts: unknown mark ${whole}`);
        return marks[name];
    });
writeFileSync(new URL('../orvik.d.ts', import.meta.url), text);

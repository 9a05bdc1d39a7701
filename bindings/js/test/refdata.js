// Reads the reference tables of tests/data/*.inc, the files the C++ tests
// include, so that the JavaScript tests check the same vectors without a copy.
// Bit patterns become BigInts; f64() and bits64() convert without rounding.

import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

// The repository's root: beside this file, or where ORVIK_ROOT says when the
// tests run from a copy in a project that installed the package.
export const root = process.env.ORVIK_ROOT ? pathToFileURL(`${process.env.ORVIK_ROOT}/`) : new URL('../../../', import.meta.url);

function fields(body) {
    return body.split(';').map((d) => d.trim()).filter(Boolean).map((d) => /(\w+)(?:\[\d+\])?$/.exec(d)[1]);
}

/** Returns the tables of tests/data/<name>: arrays of structs as arrays of objects keyed by field name. */
export function load(name) {
    const text = readFileSync(new URL(`tests/data/${name}`, root), 'utf8');
    const structs = {};
    for (const m of text.matchAll(/struct (\w+) \{(.*?)\};/g)) structs[m[1]] = fields(m[2]);
    const tables = {};
    for (const m of text.matchAll(/inline constexpr (\w+) (\w+)\[\] = \{\n?([\s\S]*?)\n?\};/g)) {
        const json = m[3]
            .replace(/\b(0x[0-9a-fA-F]+|[0-9]+)(?:ull|ul|u)\b/g, '"#$1"')
            .replaceAll('{', '[').replaceAll('}', ']')
            .replace(/,\s*\]/g, ']').replace(/,\s*$/, '');
        let rows = JSON.parse(`[${json}]`, (key, v) => (typeof v === 'string' && v.startsWith('#') ? BigInt(v.slice(1)) : v));
        if (structs[m[1]]) rows = rows.map((row) => Object.fromEntries(structs[m[1]].map((f, i) => [f, row[i]])));
        tables[m[2]] = rows;
    }
    return tables;
}

const scratch = new DataView(new ArrayBuffer(8));

export function f64(bits) {
    scratch.setBigUint64(0, BigInt(bits), true);
    return scratch.getFloat64(0, true);
}

export function bits64(v) {
    scratch.setFloat64(0, v, true);
    return scratch.getBigUint64(0, true);
}

export function f32(bits) {
    scratch.setUint32(0, Number(bits), true);
    return scratch.getFloat32(0, true);
}

export function bits32(v) {
    scratch.setFloat32(0, v, true);
    return scratch.getUint32(0, true);
}

/** A committed cross-platform digest (kPortableDigest, kMotionDigest) as 16 hex digits, read from the C++ test that states it. */
export function committedDigest(name) {
    const text = readFileSync(new URL('tests/kernel/math_digest_test.cpp', root), 'utf8');
    const found = new RegExp(`${name} = 0x([0-9a-fA-F]+);`).exec(text);
    if (!found) throw new Error(`${name} not found in math_digest_test.cpp`);
    return found[1].toLowerCase().padStart(16, '0');
}

/** The committed digests as crossPlatformDigests() returns them. */
export function committedDigests() {
    return { portable: committedDigest('kPortableDigest'), motion: committedDigest('kMotionDigest'), scale: committedDigest('kWorldScaleDigest') };
}

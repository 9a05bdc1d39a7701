// Imports the installed package in headless Chromium (Debian's) from a plain
// <script type="module"> page, and again from an esbuild bundle, as browser
// users do: each page computes the cross-platform digests (the motions'
// apart) and checks that a wrong length is a TypeError after which the
// module still works. Then the WebGPU example (examples/webgpu.html) on the
// browser's WebGPU, SwiftShader here. Fails unless both pages give the
// committed digests and the example's GPU results are within f32 rounding of
// the package's CPU batch.
// Usage: node run.mjs PROJECT_DIR   (a project with orvik in node_modules;
// the reference tables come from the repository this file is in, or
// ORVIK_ROOT)

import { createServer } from 'node:http';
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';

import { committedDigests, load, root } from '../test/refdata.js';

const project = resolve(process.argv[2] ?? '.');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.json': 'application/json', '.wasm': 'application/wasm' };

// The tables as JSON, bit patterns as hex strings the page turns back into BigInts.
const tables = { POINTS: load('points_metric_algebra_reference.inc'), MATRICES: load('det_inverse_operators_reference.inc') };
await writeFile(join(project, 'tables.json'), JSON.stringify(tables, (k, v) => (typeof v === 'bigint' ? `#${v.toString(16)}` : v)));
await writeFile(join(project, 'digest.js'), await readFile(new URL('../test/digest.js', import.meta.url)));
// One page script, importing the package as a plain module file, and the same
// script bundled by esbuild from the bare name 'orvik', with orvik.wasm copied
// beside the bundle as a bundler user ships it.
const script = (specifier) => `import * as orvik from '${specifier}';
import { crossPlatformDigests } from '${specifier === 'orvik' ? '../digest.js' : './digest.js'}';
const text = await (await fetch(new URL('/tables.json', location.href))).text();
const t = JSON.parse(text, (k, v) => (typeof v === 'string' && v.startsWith('#') ? BigInt('0x' + v.slice(1)) : v));
let error = '';
try { orvik.det(new Float64Array(15)); } catch (e) { error = e.constructor.name + ': ' + e.message; }
// A newcomer's sequence: the second alloc() grows the memory, which here leaves the first attached.
const m = orvik.pglTranslate(1, 2, 3);
const input = orvik.alloc(Float64Array, 4e6);
const output = orvik.alloc(Float64Array, 4e6);
input.fill(1);
orvik.cpuPGLActionBatch(m, input, output);
const growth = [input.length, output[0], output[3], output[output.length - 1]].join(' ');
orvik.free(output);
orvik.free(input);
window.result = { digests: crossPlatformDigests(orvik, t.POINTS, t.MATRICES), error, after: orvik.det(orvik.pglScale(2, 3, 4)), growth };
`;
await writeFile(join(project, 'page.js'), script('./node_modules/orvik/orvik.js'));
await mkdir(join(project, 'bundle'), { recursive: true });
await writeFile(join(project, 'bundle', 'entry.js'), script('orvik'));
await build({ entryPoints: [join(project, 'bundle', 'entry.js')], bundle: true, format: 'esm', platform: 'browser',
    outfile: join(project, 'bundle', 'page.js'), logLevel: 'error', absWorkingDir: project });
await copyFile(join(project, 'node_modules', 'orvik', 'lib', 'orvik.wasm'), join(project, 'bundle', 'orvik.wasm'));
await copyFile(new URL('../examples/webgpu.html', import.meta.url), join(project, 'webgpu.html'));
// The WebGPU runtime's checks, as Node runs them on Dawn, with the bounds of the library's WebGPU tests.
await copyFile(new URL('../test/webgpu-checks.js', import.meta.url), join(project, 'webgpu-checks.js'));
await copyFile(new URL('tests/webgpu/references.mjs', root), join(project, 'references.mjs'));
await writeFile(join(project, 'runtime.html'), `<!doctype html>
<link rel="icon" href="data:,">
<script type="module">
import * as orvik from './node_modules/orvik/orvik.js';
import { createRuntime } from './node_modules/orvik/webgpu.js';
import { runtimeChecks } from './webgpu-checks.js';
import * as refs from './references.mjs';
const adapter = await navigator.gpu.requestAdapter();
runtimeChecks(orvik, createRuntime, await adapter.requestDevice(), refs)
    .then((lines) => { window.result = { lines }; }, (e) => { window.result = { error: String(e) }; });
</script>
`);
for (const dir of ['.', 'bundle']) {
    await writeFile(join(project, dir, 'index.html'),
        '<!doctype html>\n<link rel="icon" href="data:,">\n<script type="module" src="./page.js"></script>\n');
}

/** Collects every request of `page` that fails or answers with an HTTP error into `problems`. */
function watchRequests(page, problems) {
    page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}: ${r.failure()?.errorText}`));
    page.on('response', (r) => r.status() >= 400 && problems.push(`HTTP ${r.status()} for ${r.url()}`));
}

const server = createServer(async (req, res) => {
    const file = normalize(join(project, decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    if (!file.startsWith(project + sep)) return res.writeHead(403).end();
    try {
        const body = await readFile(file);
        res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
        res.writeHead(404).end();
    }
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const browser = await chromium.launch({ executablePath: process.env.ORVIK_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--enable-unsafe-webgpu', '--enable-unsafe-swiftshader'] });
try {
    for (const [what, path] of [['a plain module page', 'index.html'], ['an esbuild bundle', 'bundle/index.html']]) {
        const page = await browser.newPage();
        const problems = [];
        page.on('pageerror', (e) => problems.push(String(e)));
        page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
        watchRequests(page, problems);
        await page.goto(`http://127.0.0.1:${server.address().port}/${path}`);
        await page.waitForFunction(() => window.result !== undefined, null, { timeout: 60_000 }).catch(() => {});
        const result = await page.evaluate(() => window.result);
        if (!result) throw new Error(`${what}: no result: ${problems.join('; ')}`);
        const committed = committedDigests();
        const { portable, motion } = result.digests;
        console.log(`headless Chromium, ${what}: digests ${portable} / motions ${motion} (committed ${committed.portable} / ${committed.motion}); ${result.error}; det after it ${result.after}`);
        if (portable !== committed.portable) throw new Error(`${what}: the digest in Chromium is not the committed one`);
        if (motion !== committed.motion) throw new Error(`${what}: the motions' digest in Chromium is not the committed one`);
        if (!/^TypeError: det: m must have length 16, got 15$/.test(result.error)) throw new Error(`${what}: unexpected error: ${result.error}`);
        if (result.after !== 24) throw new Error(`${what}: the module did not work after the error`);
        if (result.growth !== '4000000 2 1 1') throw new Error(`${what}: arrays from alloc() across the memory's growth gave ${result.growth}, not 4000000 2 1 1`);
        if (problems.length) throw new Error(`${what}: the page reported: ${problems.join('; ')}`);
        await page.close();
    }
    // The example page on the browser's WebGPU (SwiftShader's Vulkan here).
    const page = await browser.newPage();
    const problems = [];
    watchRequests(page, problems);
    await page.goto(`http://127.0.0.1:${server.address().port}/webgpu.html`);
    await page.waitForFunction(() => window.result !== undefined, null, { timeout: 60_000 }).catch(() => {});
    const r = await page.evaluate(() => window.result);
    console.log(`headless Chromium, the WebGPU example: ${JSON.stringify(r)}`);
    if (!r || r.error || !r.ok) throw new Error('the WebGPU example failed');
    if (problems.length) throw new Error(`the WebGPU example: ${problems.join('; ')}`);
    // The runtime's checks: every kind against its CPU version, the camera's draw, the bad inputs.
    const checks = await browser.newPage();
    watchRequests(checks, problems);
    checks.on('pageerror', (e) => problems.push(String(e)));
    await checks.goto(`http://127.0.0.1:${server.address().port}/runtime.html`);
    await checks.waitForFunction(() => window.result !== undefined, null, { timeout: 120_000 }).catch(() => {});
    const c = await checks.evaluate(() => window.result);
    if (!c || c.error) throw new Error(`the WebGPU runtime in Chromium: ${c?.error ?? 'no result'}; ${problems.join('; ')}`);
    for (const line of c.lines) console.log(`headless Chromium, the WebGPU runtime: ${line}`);
    if (problems.length) throw new Error(`the WebGPU runtime's page: ${problems.join('; ')}`);
} finally {
    await browser.close();
    server.close();
}

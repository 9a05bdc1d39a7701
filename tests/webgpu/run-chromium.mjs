// Runs the WebGPU checks in Chromium (Debian's, headless, driven by
// playwright-core): a third implementation, Tint to SPIR-V on SwiftShader's
// Vulkan, at WebGPU's core feature level. The repository is served on
// 127.0.0.1 (WebGPU needs a secure context, which file:// is not for module
// imports), and the page imports checks.mjs itself.
// Usage: node run-chromium.mjs <directory written by orvik_wgsl_export> [--only <prefix of check names>]
// The browser step runs the s3_object_vertex checks here (the live page proves
// the other shaders in the same browser). Of the rest, three dehomogenize_vertex
// checks fail on SwiftShader, which lights the pixel before the expected one
// for a point centre just past a pixel edge (sub-pixel snapping).
// playwright-core is the page step's (examples/web, tools/ci/npm-install.sh).
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const onlyAt = process.argv.indexOf('--only');
const only = onlyAt > 0 ? process.argv[onlyAt + 1] : undefined;
const dir = process.argv.filter((a, i) => i >= 2 && a !== '--only' && i !== onlyAt + 1)[0];
if (!dir) {
  console.error('usage: node run-chromium.mjs <export directory>');
  process.exit(2);
}
const exportPath = relative(root, resolve(dir));
if (exportPath.startsWith('..')) {
  console.error('run-chromium: the export directory must lie inside the repository, which is what is served');
  process.exit(2);
}
const { chromium } = await import(pathToFileURL(join(root, 'examples/web/node_modules/playwright-core/index.mjs')));
const { serve } = await import(pathToFileURL(join(root, 'examples/web/serve.mjs')));

const { server, url } = await serve(root, 0);
const profile = await mkdtemp(join(tmpdir(), 'orvik-chromium-'));
let status = 1;
try {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/lib/chromium/chromium',
    headless: true,
    args: ['--enable-unsafe-webgpu', '--no-sandbox', '--disable-gpu-sandbox', '--disable-background-networking',
      '--disable-component-update', '--no-first-run', '--disable-sync'],
  });
  const page = context.pages()[0] ?? await context.newPage();
  page.on('console', (m) => console.log(m.text()));
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  // An empty page at the server's origin, from which the checks import.
  await context.route('**/run-checks.html', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>checks</title>' }));
  await page.goto(`${url}/tests/webgpu/run-checks.html`);
  const result = await page.evaluate(async ({ base, only }) => {
    const { NoAdapterError, runChecks } = await import('/tests/webgpu/checks.mjs');
    if (!navigator.gpu) return { noAdapter: 'navigator.gpu is missing' };
    try {
      const { passed, failed } = await runChecks({
        gpu: navigator.gpu,
        adapterOptions: {},
        readText: async (rel) => (await fetch(`${base}/${rel}`)).text(),
        readBytes: async (rel) => (await fetch(`${base}/${rel}`)).arrayBuffer(),
        log: (line) => console.log(line),
        only,
      });
      return { passed, failed };
    } catch (e) {
      if (e instanceof NoAdapterError) return { noAdapter: e.message };
      return { error: `${e?.stack ?? e}` };
    }
  }, { base: `/${exportPath}`, only });
  await context.close();
  if (result.noAdapter) {
    console.error(`chromium: NO WebGPU ADAPTER (${result.noAdapter}); it needs --enable-unsafe-webgpu and SwiftShader`);
    status = 2;
  } else if (result.error) {
    console.error(result.error);
  } else {
    console.log(`chromium: ${result.passed} passed, ${result.failed} failed`);
    status = result.failed === 0 ? 0 : 1;
  }
} finally {
  server.close();
  await rm(profile, { recursive: true, force: true });
}
process.exit(status);

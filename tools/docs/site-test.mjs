// Opens the documentation site in Debian's headless Chromium, as a reader
// would: three pages (the front page, a guide page, a reference page) must
// render their content with no console error, no failed request and no
// uncaught exception, and the search box must find fsDistance. Reuses the
// browser step's playwright-core (examples/web/package-lock.json) and its
// static server.
//
// Usage: node tools/docs/site-test.mjs HTML_DIR
import { createRequire } from 'node:module';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from '../../examples/web/serve.mjs';

const require = createRequire(new URL('../../examples/web/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const CHROMIUM = process.env.ORVIK_CHROMIUM ?? '/usr/bin/chromium';

const dir = process.argv[2];
if (!dir || process.argv.length !== 3) {
  console.error('usage: node tools/docs/site-test.mjs HTML_DIR');
  process.exit(2);
}
// What each page must show: its title and a phrase of its own content.
const PAGES = [
  { file: 'index.html', title: 'orvik', text: 'The two commands' },
  { file: 'md_docs_guide_conventions.html', title: 'Conventions', text: 'b acts first' },
  { file: 'namespaceorvik__kernel.html', title: 'orvik_kernel', text: 'fsDistance' },
];
for (const { file } of PAGES) {
  if (!existsSync(join(dir, file))) {
    console.error(`site-test: ${join(dir, file)} is missing`);
    process.exit(1);
  }
}

const faults = [];
const { server, url } = await serve(dir);
const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  let current = '';
  // Chromium asks every origin for /favicon.ico by itself; the site has none,
  // and that 404 is the browser's request, not the page's.
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.location().url?.endsWith('/favicon.ico')) {
      faults.push(`${current}: console error: ${m.text()} (${m.location().url})`);
    }
  });
  page.on('pageerror', (e) => faults.push(`${current}: uncaught ${e.message}`));
  // A request that leaving a page cancels is ERR_ABORTED, not a fault of the
  // site; a missing file shows as its 404 below.
  page.on('requestfailed', (r) => {
    if (r.failure()?.errorText !== 'net::ERR_ABORTED') faults.push(`${current}: request failed: ${r.url()} (${r.failure()?.errorText})`);
  });
  page.on('response', (r) => { if (r.status() >= 400) faults.push(`${current}: ${r.status()} for ${r.url()}`); });

  for (const { file, title, text } of PAGES) {
    current = file;
    await page.goto(url + file, { waitUntil: 'networkidle' });
    // The menu and its search box are written by the page's scripts once the
    // document is ready, which on a loaded machine may come after the network
    // falls quiet.
    await page.waitForSelector('#MSearchField', { timeout: 15000 }).catch(() => null);
    const shown = await page.evaluate(() => ({
      title: document.querySelector('.headertitle .title')?.textContent ?? '',
      contents: document.querySelector('.contents')?.innerText ?? '',
      // Every picture loaded: naturalWidth is 0 for one that did not (an SVG
      // without a size has none either; a missing one fails its request).
      broken: [...document.images].filter((i) => !/\.svg$/.test(i.src) && i.naturalWidth === 0).map((i) => i.src),
      search: !!document.querySelector('#MSearchField'),
    }));
    if (!shown.title.includes(title)) faults.push(`${file}: title "${shown.title.trim()}", not "${title}"`);
    if (!shown.contents.includes(text)) faults.push(`${file}: the page does not show "${text}"`);
    for (const src of shown.broken) faults.push(`${file}: image ${src} did not load`);
    if (!shown.search) faults.push(`${file}: no search box`);
    console.log(`site-test: ${file} rendered ("${shown.title.trim()}", ${shown.contents.length} characters)`);
  }

  // The search box: doxygen's client-side search shows its results in the
  // MSearchResults frame, the entries that do not match hidden.
  current = 'search';
  await page.goto(url + 'md_docs_guide_metric_and_distances.html', { waitUntil: 'networkidle' });
  await page.click('#MSearchField');
  await page.keyboard.type('fsDistance', { delay: 20 });
  const frame = await (await page.waitForSelector('#MSearchResults', { state: 'attached' })).contentFrame();
  let found = [];
  for (let tries = 0; tries < 50 && found.length === 0; ++tries) {
    await page.waitForTimeout(100);
    found = await frame.evaluate(() => [...document.querySelectorAll('.SRResult')]
      .filter((r) => r.offsetParent !== null || getComputedStyle(r).display !== 'none')
      .map((r) => r.querySelector('.SRSymbol')?.textContent ?? '')).catch(() => []);
  }
  if (!found.some((t) => t === 'fsDistance')) {
    faults.push(`search: typing fsDistance shows ${found.length ? found.join(', ') : 'nothing'}`);
  } else {
    // The result leads to the function's reference.
    const href = await frame.evaluate(() => [...document.querySelectorAll('.SRResult')]
      .find((r) => r.querySelector('.SRSymbol')?.textContent === 'fsDistance')
      ?.querySelector('a.SRScope, a.SRSymbol')?.getAttribute('href') ?? '');
    console.log(`site-test: the search box finds fsDistance (${found.length} results shown; first link ${href || 'a list of scopes'})`);
  }
} finally {
  await browser.close();
  server.close();
}
for (const f of faults) console.error(`site-test: ${f}`);
process.exit(faults.length ? 1 : 0);

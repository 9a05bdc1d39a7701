// The page in a real browser: Debian's Chromium, headless, its WebGPU on
// SwiftShader, driven by playwright-core. Serves the built page on 127.0.0.1
// and fails unless
// - every GPU result of the page is within its bound of the CPU reference,
//   the start-up checks and the live checks of the animation alike;
// - the page logs no error, WebGPU validation message or uncaught exception;
// - the live check shares the start-up checks' columns, and the side panel
//   fits the window down to the CPU reference, so the screenshot shows it all;
// - the canvas lights pixels where the CPU projection of the frame shown puts
//   the points, and nowhere else (within a pixel), in the colour of their chart;
// - the world view 3 000 km from the pole keeps its 1 cm marker still, moves
//   it by a 1 cm step as cpuS3ObjectVertex predicts, culls on the GPU
//   (s3_cull_balls) the boxes left behind by a 100 m step as cpuS3CullBalls
//   does and counts them in its readout, and a click picks the object under
//   the mouse;
// - a drag turns the picture as the rotation predicts, and a click without
//   movement does not;
// - a canvas of no area pauses the drawing without an error;
// - a validation error and a lost device are reported on the page;
// - without WebGPU (no navigator.gpu, or no adapter) the page says so and shows
//   the CPU reference, without an uncaught exception.
// Without an adapter in Chromium the run FAILS; nothing is skipped.
//
// Usage: node browser-test.mjs DIR [--screenshot PNG] [--show-only]
//   DIR          the built page (build/web/examples/web)
//   --screenshot PNG   writes a picture of the page
//   --show-only  loads the page, writes the screenshot and checks the GPU
//                results' bounds and the world view, leaving out the drag and
//                the failure paths (./run-demo without a display)
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';
import { decodePng } from './png.mjs';

const args = process.argv.slice(2);
const option = (name) => {
  const k = args.indexOf(name);
  if (k < 0) return undefined;
  const v = args[k + 1];
  args.splice(k, 2);
  return v;
};
const showOnly = args.includes('--show-only');
if (showOnly) args.splice(args.indexOf('--show-only'), 1);
const screenshot = option('--screenshot');
if (args.length !== 1) {
  console.error('usage: node browser-test.mjs DIR [--screenshot PNG] [--show-only]');
  process.exit(2);
}
const dir = args[0];

const CHROMIUM = process.env.ORVIK_CHROMIUM ?? '/usr/bin/chromium';
// Headless Chromium shows a WebGPU canvas only when its compositor runs on
// SwiftShader's Vulkan as well: with the defaults the canvas cannot share
// its images with the compositor ("Could not find SharedImageBackingFactory
// ... WebgpuSwapChainTexture") and every device is lost at the first frame;
// with ANGLE on Vulkan alone the canvas composites as garbage. Compute alone
// needs only --enable-unsafe-webgpu.
export const LAUNCH_ARGS = ['--no-sandbox', '--enable-unsafe-webgpu', '--use-gl=angle', '--use-angle=swiftshader',
  '--enable-features=Vulkan', '--use-vulkan=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox', '--disable-background-networking',
  '--disable-component-update', '--no-first-run', '--disable-sync'];
const VIEWPORT = { width: 1100, height: 760 };
const TIMEOUT_MS = 30000;

let failures = 0;
const passed = (name, note = '') => console.log(`  ok    ${name}${note ? `: ${note}` : ''}`);
const failed = (name, why) => {
  failures++;
  console.log(`  FAIL  ${name}: ${why}`);
};
class Failure extends Error {}
const assert = (cond, why) => {
  if (!cond) throw new Failure(why);
};
async function step(name, body) {
  try {
    const note = await body();
    passed(name, note);
  } catch (e) {
    failed(name, e instanceof Failure ? e.message : e?.stack ?? String(e));
  }
}

/// Opens the page with listeners that record every console error and
/// warning and every uncaught exception.
async function openPage(context, url, initScript) {
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') log.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => log.push(`uncaught exception: ${e.message}`));
  page.on('crash', () => log.push('the page crashed'));
  if (initScript) await page.addInitScript(initScript);
  await page.goto(url);
  return { page, log };
}

const results = (page) => page.evaluate(() => ({ ...orvikPage.results, errors: orvikPage.errors }));

async function waitForStatus(page, states) {
  await page.waitForFunction((s) => s.includes(orvikPage.results.status), states, { timeout: TIMEOUT_MS });
  return results(page);
}

const frames = (page, n) => page.evaluate((k) => new Promise((done) => {
  const tick = () => (--k <= 0 ? done() : requestAnimationFrame(tick));
  requestAnimationFrame(tick);
}), n);

/// The canvas as the browser shows it (a screenshot of the element; a
/// WebGPU canvas drawn into a 2D canvas reads back empty in headless
/// Chromium): the indices of its lit pixels, any channel above 60 of 255 (the
/// background is about 20).
async function litPixels(page, selector = '#canvas') {
  const png = decodePng(await page.locator(selector).screenshot());
  const lit = [];
  const rgb = new Uint8Array(png.width * png.height * 3);
  for (let i = 0, k = 0; i < png.data.length; i += png.channels, k++) {
    rgb.set(png.data.subarray(i, i + 3), 3 * k);
    if (Math.max(png.data[i], png.data[i + 1], png.data[i + 2]) > 60) lit.push(k);
  }
  return { width: png.width, height: png.height, lit, rgb };
}

/// The colours of the charts W, X, Y, Z as the page's key shows them.
const CHART_COLOURS = [[0xf2, 0xf2, 0xfa], [0xff, 0x8c, 0x33], [0x59, 0xe6, 0x66], [0x73, 0xa6, 0xff]];

/// Counts the points of the circles with no pixel of their chart's colour
/// within a pixel of their place. Where circles cross, a point drawn later
/// (the points are drawn in their order) or one on a chart boundary may
/// cover an earlier one of another chart: such a point counts as covered,
/// not as wrong, and a few wrong ones are still allowed.
function wrongColours(shot, frame) {
  const { width: w, height: h, rgb } = shot;
  let wrong = 0, covered = 0, circles = 0;
  const near = (k, x, y) => Math.abs(frame.sure[2 * k] - x) < 1.5 && Math.abs(frame.sure[2 * k + 1] - y) < 1.5;
  const coveredLater = (k) => {
    for (let j = k + 1; j < frame.charts.length; j++) {
      if (frame.charts[j] >= 0 && frame.charts[j] !== frame.charts[k] && near(k, frame.sure[2 * j], frame.sure[2 * j + 1])) return true;
    }
    for (let j = 0; j < frame.either.length; j += 2) if (near(k, frame.either[j], frame.either[j + 1])) return true;
    return false;
  };
  for (let k = 0; k < frame.charts.length; k++) {
    const chart = frame.charts[k];
    if (chart < 0) continue;
    circles++;
    const [r, g, b] = CHART_COLOURS[chart];
    const x0 = Math.floor(frame.sure[2 * k]);
    const y0 = Math.floor(frame.sure[2 * k + 1]);
    let found = false;
    for (let y = Math.max(0, y0 - 1); y <= Math.min(h - 1, y0 + 1) && !found; y++) {
      for (let x = Math.max(0, x0 - 1); x <= Math.min(w - 1, x0 + 1) && !found; x++) {
        const i = 3 * (y * w + x);
        found = Math.abs(rgb[i] - r) + Math.abs(rgb[i + 1] - g) + Math.abs(rgb[i + 2] - b) < 24;
      }
    }
    if (!found) {
      if (coveredLater(k)) covered++;
      else wrong++;
    }
  }
  return { wrong, covered, circles };
}

/// Compares the lit pixels with the CPU projection: every lit pixel within a
/// pixel of a projected point (either place of a point on a chart boundary),
/// and a lit pixel within a pixel of every point that has one place.
function comparePicture(shot, frame) {
  const { width: w, height: h } = shot;
  if (w !== frame.width || h !== frame.height) return `canvas ${w}x${h}, projection for ${frame.width}x${frame.height}`;
  const lit = new Uint8Array(w * h);
  for (const i of shot.lit) lit[i] = 1;
  const allowed = new Uint8Array(w * h);
  const near = (px, py, visit) => {
    const x0 = Math.floor(px);
    const y0 = Math.floor(py);
    for (let y = y0 - 1; y <= y0 + 1; y++) {
      for (let x = x0 - 1; x <= x0 + 1; x++) if (x >= 0 && y >= 0 && x < w && y < h && visit(y * w + x)) return true;
    }
    return false;
  };
  for (const list of [frame.sure, frame.either]) {
    for (let k = 0; k < list.length; k += 2) near(list[k], list[k + 1], (i) => { allowed[i] = 1; return false; });
  }
  const stray = shot.lit.filter((i) => !allowed[i]);
  const missing = [];
  for (let k = 0; k < frame.sure.length; k += 2) {
    if (!near(frame.sure[k], frame.sure[k + 1], (i) => lit[i] === 1)) missing.push([frame.sure[k], frame.sure[k + 1]]);
  }
  if (stray.length || missing.length) {
    return `${stray.length} lit pixels where no point belongs (first ${stray.slice(0, 5).map((i) => `(${i % w}, ${Math.floor(i / w)})`).join(' ')}), ` +
      `${missing.length} points with no lit pixel (first ${missing.slice(0, 5).map(([x, y]) => `(${x}, ${y})`).join(' ')})`;
  }
  return '';
}

/// The world view's marker: pixels whose red is above 100 and more than
/// twice their green and blue (the page draws the 1 cm marker red, lit
/// between 0.55 and 1, and no other box that red).
const isMarker = (rgb, i) => rgb[i] > 100 && rgb[i] > 2 * rgb[i + 1] && rgb[i] > 2 * rgb[i + 2];

/// The convex hull of points [x0, y0, x1, y1, ...], counter-clockwise with
/// y up (clockwise on the screen), by the monotone chain.
function convexHull(flat) {
  const p = [];
  for (let k = 0; k < flat.length; k += 2) p.push([flat[k], flat[k + 1]]);
  p.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const cross = (o, a, b) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  const half = (pts) => {
    const h = [];
    for (const q of pts) {
      while (h.length >= 2 && cross(h[h.length - 2], h[h.length - 1], q) <= 0) h.pop();
      h.push(q);
    }
    h.pop();
    return h;
  };
  return [...half(p), ...half([...p].reverse())];
}

/// The signed distance of (x, y) from the hull's boundary, positive inside.
function insideBy(hull, x, y) {
  let d = Infinity;
  for (let k = 0; k < hull.length; k++) {
    const [ax, ay] = hull[k];
    const [bx, by] = hull[(k + 1) % hull.length];
    const len = Math.hypot(bx - ax, by - ay);
    d = Math.min(d, ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / len);
  }
  return d;
}

/// Compares the marker's pixels on the world canvas with its picture in
/// double (the hull of its corners through cpuS3ObjectVertex): every pixel
/// whose centre lies more than 0.1 pixel inside is the marker's, none more
/// than 0.1 outside (SwiftShader snaps to 1/16 of a pixel). Returns the
/// mismatch (empty when none), the marker's pixels and their centroid.
function compareMarker(shot, world) {
  const marker = world.objects[0];
  const hull = convexHull(marker.corners);
  const { width: w, height: h, rgb } = shot;
  const pixels = [];
  const missing = [];
  const stray = [];
  let sx = 0, sy = 0;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      const m = isMarker(rgb, 3 * i);
      const d = insideBy(hull, x + 0.5, y + 0.5);
      if (m) { pixels.push(i); sx += x + 0.5; sy += y + 0.5; }
      if (d > 0.1 && !m) missing.push(`(${x}, ${y})`);
      if (d < -0.1 && m) stray.push(`(${x}, ${y})`);
    }
  }
  const why = w !== world.width || h !== world.height ? `canvas ${w}x${h}, picture for ${world.width}x${world.height}`
    : missing.length || stray.length ? `${missing.length} pixels inside the marker's picture not red (first ${missing.slice(0, 5).join(' ')}), ` +
      `${stray.length} red pixels outside it (first ${stray.slice(0, 5).join(' ')})` : '';
  return { why, pixels, centroid: [sx / pixels.length, sy / pixels.length] };
}

/// The centroid of the pixel centres inside the corners' hull: where the
/// marker's pixels are centred if the GPU draws the picture in double.
function rasterCentroid(flat, w, h) {
  const hull = convexHull(flat);
  let n = 0, sx = 0, sy = 0;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (insideBy(hull, x + 0.5, y + 0.5) > 0) { n++; sx += x + 0.5; sy += y + 0.5; }
    }
  }
  return [sx / n, sy / n];
}

function checkRows(rows, label) {
  const bad = rows.filter((r) => !r.ok);
  assert(bad.length === 0, `${label}: ${bad.map((r) => `${r.name} largest |GPU - CPU| ${r.maxDiff}, ${r.outside} of ${r.compared} outside their bound`).join('; ')}`);
  return rows.map((r) => `${r.name} ${r.maxDiff.toExponential(1)} (${(100 * r.worstRatio).toFixed(0)}% of bound)`).join(', ');
}

const noMessages = (log, r) => {
  const all = [...log, ...(r.errors ?? [])];
  assert(all.length === 0, `the page reported:\n        ${all.join('\n        ')}`);
};

// ----------------------------------------------------------------------------

const { server, url } = await serve(dir);
const profile = await mkdtemp(join(tmpdir(), 'orvik-chromium-'));
let context;
try {
  const extra = (process.env.ORVIK_CHROMIUM_ARGS ?? '').split(' ').filter(Boolean);
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, args: extra.length ? ['--no-sandbox', '--enable-unsafe-webgpu', ...extra] : LAUNCH_ARGS, viewport: VIEWPORT, deviceScaleFactor: 1,
  });
} catch (e) {
  console.error(`browser-test: cannot start ${CHROMIUM}: ${e.message.split('\n')[0]}`);
  server.close();
  process.exit(1);
}

try {
  console.log(`the page at ${url} in ${CHROMIUM} (headless)`);
  const { page, log } = await openPage(context, url);
  const started = await waitForStatus(page, ['running', 'failed', 'no-gpu']);
  if (started.status === 'no-gpu') {
    const text = await page.textContent('#status');
    throw new Failure(`Chromium offered no WebGPU adapter, so nothing ran on a GPU: ${text}\n` +
      '        (headless Chromium needs --enable-unsafe-webgpu and its SwiftShader; see the flags above)');
  }
  const adapter = started.adapter ?? {};
  console.log(`  adapter: ${[adapter.vendor, adapter.architecture, adapter.description].filter(Boolean).join(' ')}` +
    `${adapter.fallback ? ' (fallback adapter)' : ''}`);

  await step('the typical use and the three other kernels, GPU against the CPU reference', async () => {
    const r = await results(page);
    noMessages(log, r);
    assert(r.checks?.length === 4, `expected 4 comparisons, the page shows ${r.checks?.length ?? 0}`);
    return checkRows(r.checks, 'start-up checks');
  });

  await step('the animation: each checked RK4 step of a frame against the CPU', async () => {
    await page.waitForFunction(() => orvikPage.results.live?.checks >= 2, null, { timeout: TIMEOUT_MS });
    const r = await results(page);
    noMessages(log, r);
    const shares = r.live.shares;
    assert(shares.reduce((a, b) => a + b, 0) === r.live.points, `chart shares ${shares} do not add up to ${r.live.points}`);
    assert(shares.every((c) => c > 0), `a chart holds no point: shares ${shares}`);
    return `${checkRows([r.live.row], 'live checks')}; chart shares W/X/Y/Z ${shares.join('/')}`;
  });

  const freeze = async () => {
    const frame = await page.evaluate(() => { const p = orvikPage.next('frame'); Module._orvik_freeze(); return p; });
    await frames(page, 3);
    return frame;
  };
  let before;
  await step('the canvas against the CPU projection of the frame shown', async () => {
    const frame = await freeze();
    assert(frame && frame.sure.length > 0, 'the page published no projection');
    before = await litPixels(page);
    const diff = comparePicture(before, frame);
    assert(!diff, diff);
    const { wrong, covered, circles } = wrongColours(before, frame);
    assert(wrong <= circles / 50, `${wrong} of ${circles} points not in the colour of their chart (${covered} more covered by later points)`);
    // The cube's 12 edges of 241 points each: every one inside the canvas,
    // whatever its shape (the projection drops the points outside).
    const cube = frame.charts.filter((c) => c === -1).length;
    assert(cube === 12 * 241, `${12 * 241 - cube} points of the cube's edges fall outside the ${frame.width}x${frame.height} canvas`);
    return `${before.lit.length} lit pixels, ${frame.sure.length / 2} points projected, ` +
      `${frame.either.length / 4} on a chart boundary, ${circles - wrong - covered} of ${circles} in their chart's colour, ${covered} covered by later points`;
  });
  // The camera view: what cpuS3CameraVertex predicts for the frozen frame,
  // before and after the keyboard moves the eye.
  const cameraFrame = () => page.evaluate(() => { const p = orvikPage.next('camera'); Module._orvik_camera_frame(); return p; });
  let cameraBefore;
  await step('the camera view against cpuS3CameraVertex of the frame shown', async () => {
    const cam = await cameraFrame();
    assert(cam.sure.length > 0, 'the CPU version puts no point inside the camera view');
    cameraBefore = await litPixels(page, '#camera');
    const diff = comparePicture(cameraBefore, cam);
    assert(!diff, diff);
    return `${cameraBefore.lit.length} lit pixels, ${cam.sure.length / 2} images projected, ${cam.either.length / 4} on the clip boundary`;
  });
  for (const keys of ['WWW', 'QQD', 'SEA']) {
    await step(`keys ${keys.split('').join(', ')} move the eye and the camera view as cpuS3CameraVertex predicts`, async () => {
      const eyeBefore = (await cameraFrame()).eye;
      await page.locator('#canvas').focus().catch(() => {});
      for (const k of keys) await page.keyboard.press(`Key${k}`);
      await frames(page, 3);
      const cam = await cameraFrame();
      const after = await litPixels(page, '#camera');
      const diff = comparePicture(after, cam);
      assert(!diff, diff);
      const was = new Set(cameraBefore.lit);
      const moved = after.lit.filter((i) => !was.has(i)).length;
      assert(moved > after.lit.length / 10, `only ${moved} of ${after.lit.length} lit pixels changed`);
      // Every step is a rotation of S³, so the eye stays a unit vector and
      // moves by the steps taken (turns move nothing).
      const dot = eyeBefore.reduce((a, x, i) => a + x * cam.eye[i], 0);
      const steps = [...keys].filter((k) => 'WASD'.includes(k)).length;
      const norm = Math.hypot(...cam.eye);
      assert(Math.abs(norm - 1) < 1e-12, `the eye left the sphere: norm ${norm}`);
      assert(Math.acos(Math.min(1, dot)) <= steps * 0.05 + 1e-9 && (steps === 0 || Math.acos(Math.min(1, dot)) > 0.04),
        `the eye moved by ${Math.acos(Math.min(1, dot))} rad after ${steps} steps of 0.05`);
      cameraBefore = after;
      return `${after.lit.length} lit pixels, ${moved} of them new, eye moved ${Math.acos(Math.min(1, dot)).toFixed(4)} rad`;
    });
  }
  // The world at its own scale: what cpuS3ObjectVertex predicts for the
  // 1 cm marker, still and after a step of 1 cm; then picks by click.
  const worldFrame = () => page.evaluate(() => { const p = orvikPage.next('worldFrame'); Module._orvik_world_frame(); return p; });
  const worldState = () => page.evaluate(() => orvikPage.results.world);
  const worldReadout = () => page.textContent('#worldReadout');
  // The marker stands 10 cm ahead, 3 cm right and 1 cm down of the start:
  // its centre's distance in cm after walking `cm`, worked out here.
  const markerCm = (cm) => 100 * Math.hypot(0.03, 0.01, 0.10 - cm / 100);
  let markerBefore;
  await step('the world view stands still: the 1 cm marker 3 000 km from the pole, frame after frame, where cpuS3ObjectVertex puts it', async () => {
    const world = await worldFrame();
    assert(world.walkedCm === 0 && world.objects.every((o) => o.inFront), 'the scene does not start with every box in front of the eye');
    const shots = [];
    for (let k = 0; k < 3; k++) {
      shots.push(await litPixels(page, '#world'));
      await frames(page, 4);
    }
    const first = compareMarker(shots[0], world);
    assert(!first.why, first.why);
    assert(first.pixels.length >= 50, `the marker covers only ${first.pixels.length} pixels`);
    for (const shot of shots.slice(1)) {
      const again = compareMarker(shot, world);
      assert(again.pixels.length === first.pixels.length && again.pixels.every((v, i) => v === first.pixels[i]),
        `the marker's ${first.pixels.length} pixels changed to ${again.pixels.length} without a step`);
    }
    const text = await worldReadout();
    assert(text.includes('3000.00000 km') && text.includes(`${markerCm(0).toFixed(1)} cm from the 1 cm marker`),
      `the readout says "${text}"`);
    markerBefore = first;
    return `${first.pixels.length} marker pixels in 3 pictures 4 frames apart, centroid (${first.centroid.map((v) => v.toFixed(2)).join(', ')}); "${text}"`;
  });
  await step('W steps the world\'s eye 1 cm, and the marker moves as cpuS3ObjectVertex predicts', async () => {
    const was = await worldFrame();
    await page.focus('#world');
    await page.keyboard.press('KeyW');
    await frames(page, 3);
    const world = await worldFrame();
    assert(world.walkedCm === 1, `walked ${world.walkedCm} cm after one W`);
    const shot = await litPixels(page, '#world');
    const now = compareMarker(shot, world);
    assert(!now.why, now.why);
    // The move the picture in double predicts, against the pixels' own.
    const [px0, py0] = rasterCentroid(was.objects[0].corners, was.width, was.height);
    const [px1, py1] = rasterCentroid(world.objects[0].corners, world.width, world.height);
    const predicted = Math.hypot(px1 - px0, py1 - py0);
    const seen = Math.hypot(now.centroid[0] - markerBefore.centroid[0], now.centroid[1] - markerBefore.centroid[1]);
    assert(predicted > 2, `the step moves the marker by only ${predicted} pixels: nothing to see`);
    assert(Math.abs(seen - predicted) < 0.1, `the marker's pixels moved ${seen.toFixed(2)} px, its picture in double ${predicted.toFixed(2)} px`);
    const text = await worldReadout();
    assert(text.includes('3000.00001 km') && text.includes(`${markerCm(1).toFixed(1)} cm from the 1 cm marker`), `the readout says "${text}"`);
    return `moved ${seen.toFixed(2)} px, predicted ${predicted.toFixed(2)} px; ${now.pixels.length} marker pixels; "${text}"`;
  });
  await step('Shift+W steps 100 m and Shift+S back, to the centimetre', async () => {
    await page.focus('#world');
    await page.keyboard.press('Shift+KeyW');
    const far = await worldState();
    const farText = await worldReadout();
    await page.keyboard.press('Shift+KeyS');
    const back = await worldState();
    assert(far.walkedCm === 10001 && back.walkedCm === 1, `walked ${far.walkedCm} cm, then ${back.walkedCm} cm`);
    assert(farText.includes('3000.10001 km'), `the readout says "${farText}" 100 m on`);
    assert(Math.abs(back.eyeFromPoleKm - 3000.00001) < 1e-9, `back at ${back.eyeFromPoleKm} km`);
    await frames(page, 3);
    const shot = await litPixels(page, '#world');
    const diff = compareMarker(shot, await worldFrame());
    assert(!diff.why, diff.why);
    return `"${farText}"`;
  });
  // The GPU's cull of the view as it is now: the count and kept boxes of
  // s3_cull_balls read back, beside cpuS3CullBalls on the same balls and
  // ballInView in the world's own numbers.
  const worldCull = async () => {
    const views = (await worldState()).views;
    await page.waitForFunction((v) => orvikPage.results.worldCull?.view === v && orvikPage.results.world.drawnView === v,
      views, { timeout: TIMEOUT_MS });
    return page.evaluate(() => orvikPage.results.worldCull);
  };
  const sameCull = (cull, where) => {
    assert(cull.drawn === cull.cpuDrawn && JSON.stringify(cull.kept) === JSON.stringify(cull.cpuKept),
      `${where}: the GPU kept ${cull.drawn} ${JSON.stringify(cull.kept)}, cpuS3CullBalls ${cull.cpuDrawn} ${JSON.stringify(cull.cpuKept)}`);
    assert(JSON.stringify(cull.kept) === JSON.stringify(cull.inView),
      `${where}: the GPU kept ${JSON.stringify(cull.kept)}, ballInView in the world's numbers ${JSON.stringify(cull.inView)}`);
    assert(cull.vertexCount === 72, `${where}: the indirect draw has ${cull.vertexCount} vertices per box, not 2 × 36`);
  };
  await step('s3_cull_balls drops the boxes behind the eye 100 m on, as cpuS3CullBalls does, and the readout counts them', async () => {
    const start = await worldCull();
    sameCull(start, 'at the start');
    assert(start.drawn === 5, `${start.drawn} of 5 boxes drawn at the start, all are ahead`);
    const startText = await worldReadout();
    assert(startText.includes('drawn 5 of 5'), `the readout says "${startText}"`);
    await page.focus('#world');
    await page.keyboard.press('Shift+KeyW');
    const far = await worldCull();
    const farText = await worldReadout();
    // The one instance drawn is the box the cull kept.
    await frames(page, 3);
    const farShot = await litPixels(page, '#world');
    const tower = (await worldFrame()).objects.find((o) => o.name === '100 m tower');
    const [tx, ty] = tower.centre.map(Math.floor);
    assert(farShot.lit.includes(ty * farShot.width + tx), `100 m on, the tower's centre pixel (${tx}, ${ty}) is dark`);
    await page.keyboard.press('Shift+KeyS');
    const back = await worldCull();
    sameCull(far, '100 m on');
    sameCull(back, 'back');
    // 100 m on, the marker, the stone, the crate (8 m ahead) and the hut (50
    // m) are behind the eye; the tower (500 m) is still ahead.
    assert(far.walkedCm === 10001 && JSON.stringify(far.kept) === '["100 m tower"]',
      `100 m on (walked ${far.walkedCm} cm) the GPU kept ${JSON.stringify(far.kept)}`);
    assert(farText.includes('drawn 1 of 5'), `the readout says "${farText}" 100 m on`);
    assert(back.drawn === 5 && back.walkedCm === 1, `back at ${back.walkedCm} cm, ${back.drawn} drawn`);
    noMessages(log, await results(page));
    return `drawn ${start.drawn}, ${far.drawn} 100 m on (${far.kept.join(', ')}), ${back.drawn} back`;
  });
  for (const target of [null, '1 cm marker', '10 m hut', '1 m crate', '100 m tower']) {
    await step(`a click ${target ? `where cpuS3ObjectVertex puts the ${target}'s centre picks it` : 'on empty sky picks nothing'}`, async () => {
      const world = await worldFrame();
      const object = world.objects.find((o) => o.name === target);
      const [x, y] = object ? object.centre.map(Math.floor) : [4, 4];
      const box = await page.locator('#world').boundingBox();
      // No evaluation waits on the page during the click: in headless
      // Chromium a pending one and the input events together have hung the
      // renderer.
      const picks = (await worldState()).picks;
      await page.mouse.click(box.x + x + 0.5, box.y + y + 0.5);
      await page.waitForFunction((n) => orvikPage.results.world.picks > n, picks, { timeout: TIMEOUT_MS });
      const state = await worldState();
      const text = await worldReadout();
      if (!object) {
        assert(state.picked === null && text.includes('picked: nothing'), `picked ${JSON.stringify(state.picked)}, readout "${text}"`);
        return `pixel (${x}, ${y}): "${text.split('picked: ')[1]}"`;
      }
      assert(state.picked?.name === target, `picked ${JSON.stringify(state.picked)} at pixel (${x}, ${y})`);
      assert(text.includes(`picked: ${target}, ${state.picked.metres.toFixed(3)} m`), `the readout says "${text}"`);
      // The ray enters the box before it passes its centre, and no earlier
      // than the box's half diagonal before it.
      const m = state.picked.metres;
      assert(m <= object.distanceM + 1e-9 && m >= object.distanceM - object.halfDiagonalM,
        `hit at ${m} m, the centre ${object.distanceM} m away, the half diagonal ${object.halfDiagonalM} m`);
      noMessages(log, await results(page));
      return `pixel (${x}, ${y}): ${m.toFixed(4)} m, the centre at ${object.distanceM.toFixed(4)} m`;
    });
  }
  await step('the world view and its readout fit the window', async () => {
    const bottom = await page.evaluate(() => Math.ceil(document.getElementById('worldAbout').getBoundingClientRect().bottom));
    assert(bottom <= VIEWPORT.height, `the world view's text ends at y = ${bottom}, below the ${VIEWPORT.height}-pixel window`);
    return `its text ends at y = ${bottom}`;
  });
  await step('the layout: the live check in the checks\' columns, the side panel down to the CPU reference in the window', async () => {
    const l = await page.evaluate(() => {
      // Rows of data (not the header): a name cell and a value cell.
      const rows = [...document.querySelectorAll('#checks tr')].filter((r) => r.cells.length === 2 && r.cells[0].tagName === 'TD');
      const aside = document.querySelector('aside');
      return {
        names: rows.map((r) => r.cells[0].firstChild.textContent),
        lefts: rows.map((r) => Math.round(r.cells[1].getBoundingClientRect().left)),
        cpuBottom: Math.ceil(document.getElementById('cpu').getBoundingClientRect().bottom),
        height: window.innerHeight,
        overflow: aside.scrollHeight - aside.clientHeight,
      };
    });
    assert(l.names.length === 5 && l.names[4].includes('live'), `the checks table holds ${l.names.join(', ')}, not four start-up rows and the live one`);
    assert(new Set(l.lefts).size === 1, `the values of ${l.names.join(', ')} start at x = ${l.lefts.join(', ')}, not in one column`);
    assert(l.cpuBottom <= l.height, `the CPU reference ends at y = ${l.cpuBottom}, below the ${l.height}-pixel window`);
    assert(l.overflow <= 0, `the side panel is ${l.overflow} pixels taller than the window: a screenshot cuts it off`);
    return `values at x = ${l.lefts[0]}, the CPU reference ends at y = ${l.cpuBottom} of ${l.height}`;
  });
  if (screenshot) {
    mkdirSync(dirname(resolve(screenshot)), { recursive: true });
    await page.screenshot({ path: screenshot });
    console.log(`  screenshot: ${resolve(screenshot)}`);
  }

  if (!showOnly) {
    const box = await page.locator('#canvas').boundingBox();
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    const [dx, dy] = [70, -45];
    await step(`a drag by (${dx}, ${dy}) pixels turns the picture as pglRotateXW and pglRotateYZ predict`, async () => {
      const predicted = await page.evaluate(([x, y]) => { const p = orvikPage.next('prediction'); Module._orvik_predict(x, y); return p; }, [dx, dy]);
      await page.mouse.move(cx, cy);
      await page.mouse.down();
      await page.mouse.move(cx + dx, cy + dy, { steps: 7 });
      await page.mouse.up();
      await frames(page, 3);
      const after = await litPixels(page);
      const diff = comparePicture(after, predicted);
      assert(!diff, diff);
      const { wrong, covered, circles } = wrongColours(after, predicted);
      assert(wrong <= circles / 50, `${wrong} of ${circles} points not in the colour of their chart (${covered} more covered by later points)`);
      const was = new Set(before.lit);
      const moved = after.lit.filter((i) => !was.has(i)).length;
      assert(moved > after.lit.length / 4, `only ${moved} of ${after.lit.length} lit pixels changed`);
      before = after;
      noMessages(log, await results(page));
      return `${moved} of ${after.lit.length} lit pixels changed; ${wrong} points not in their chart's colour, ${covered} covered by later points`;
    });

    await step('a click without movement leaves the picture as it is', async () => {
      const frame0 = await freeze();
      await page.mouse.move(cx, cy);
      await page.mouse.down();
      await page.mouse.move(cx, cy);
      await page.mouse.up();
      await frames(page, 3);
      const frame1 = await freeze();
      assert(frame1.xw === frame0.xw && frame1.yz === frame0.yz, `rotation moved from (${frame0.xw}, ${frame0.yz}) to (${frame1.xw}, ${frame1.yz})`);
      const shot = await litPixels(page);
      const diff = comparePicture(shot, frame1);
      assert(!diff, diff);
      assert(shot.lit.length === before.lit.length && shot.lit.every((v, i) => v === before.lit[i]), 'the picture changed');
      noMessages(log, await results(page));
    });

    await step('a canvas of no area pauses the drawing, and it resumes', async () => {
      await page.evaluate(() => { orvikPage.canvas.style.flex = 'none'; orvikPage.canvas.style.width = '0px'; });
      await waitForStatus(page, ['paused', 'failed']);
      await frames(page, 5);
      await page.evaluate(() => { orvikPage.canvas.style.flex = ''; orvikPage.canvas.style.width = ''; });
      const r = await waitForStatus(page, ['running', 'failed']);
      await frames(page, 5);
      noMessages(log, await results(page));
      assert(r.status === 'running', `status ${r.status}`);
    });

    await step('a validation error is reported on the page and stops it', async () => {
      await page.evaluate(() => Module._orvik_provoke_validation_error());
      const r = await waitForStatus(page, ['failed']);
      const shown = await page.textContent('#errors');
      assert(/validation/i.test(shown), `#errors shows "${shown}"`);
      assert(r.errors.length >= 1, 'orvikPage.errors is empty');
    });
  }
  await page.close();

  if (!showOnly) {
    await step('a lost device is reported on the page', async () => {
      const { page: p, log: l } = await openPage(context, url);
      await waitForStatus(p, ['running', 'failed']);
      await p.evaluate(() => orvikPage.loseDevice());
      const r = await waitForStatus(p, ['failed']);
      const shown = await p.textContent('#errors');
      assert(/device lost/.test(shown), `#errors shows "${shown}"`);
      assert(!l.some((m) => m.startsWith('uncaught')), l.join('; '));
      await p.close();
      return r.errors[0];
    });

    const noGpu = {
      'no navigator.gpu': () => Object.defineProperty(Navigator.prototype, 'gpu', { get: () => undefined }),
      'requestAdapter gives null': () => { navigator.gpu.requestAdapter = async () => null; },
    };
    for (const [name, script] of Object.entries(noGpu)) {
      await step(`${name}: a plain message and the CPU reference`, async () => {
        const { page: p, log: l } = await openPage(context, url, script);
        const r = await waitForStatus(p, ['no-gpu', 'running', 'failed']);
        assert(r.status === 'no-gpu', `status ${r.status}`);
        noMessages(l, r);
        assert(await p.isHidden('#canvas'), 'the empty canvas is still shown');
        assert(await p.isVisible('#nogpu'), 'the message is not shown');
        const message = await p.textContent('#nogpu');
        assert(/WebGPU/.test(message), `message "${message}"`);
        assert(r.cpuReference?.points > 0 && (await p.textContent('#cpu')).includes('rad'), 'no CPU reference shown');
        await p.close();
        return message.split('.')[0];
      });
    }

    await step('measured: first frame and frames per second with 43 200 points', async () => {
      const { page: p, log: l } = await openPage(context, `${url}?points=43200`);
      await waitForStatus(p, ['running', 'failed']);
      await p.waitForFunction(() => orvikPage.results.fps !== undefined && orvikPage.results.live?.checks >= 1, null, { timeout: TIMEOUT_MS });
      await p.waitForTimeout(2500);
      const r = await results(p);
      noMessages(l, r);
      checkRows([r.live.row], 'live checks at 43 200 points');
      await p.close();
      return `first frame at ${r.firstFrame.toFixed(0)} ms after navigation, ${r.fps.toFixed(1)} frames per second ` +
        `(${r.live.points} points)`;
    });
  }
} catch (e) {
  failed('the page', e instanceof Failure ? e.message : e?.stack ?? String(e));
} finally {
  // A browser whose GPU process went down may never answer a close.
  await Promise.race([context.close(), new Promise((r) => setTimeout(r, 5000))]);
  server.close();
  await rm(profile, { recursive: true, force: true });
}
console.log(failures ? `browser test: ${failures} failed` : 'browser test: all passed');
process.exit(failures ? 1 : 0);

// A static file server for the page on 127.0.0.1: WebGPU exists only in a
// secure context, which http://127.0.0.1 is and file:// (for the .wasm) is not.
//
// Usage: node serve.mjs DIR [PORT]   (PORT 0 or missing: any free port)
// As a module: serve(dir, port) resolves to { server, url }.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  // Served as application/wasm so that the browser compiles it while it streams in.
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  // The documentation site (tools/docs/site-test.mjs serves it too).
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};

export function serve(dir, port = 0) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((resolveServe, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolveServe({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir || dir === '--help' || dir === '-h') {
    console.log('usage: node serve.mjs DIR [PORT]');
    process.exit(dir ? 0 : 2);
  }
  try {
    const { url } = await serve(dir, Number(port ?? 0));
    console.log(`orvik page: ${url}  (Ctrl-C stops the server)`);
  } catch (e) {
    console.error(`serve.mjs: cannot listen on 127.0.0.1:${port ?? 0}: ${e.message}`);
    process.exit(1);
  }
}

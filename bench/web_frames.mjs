// The browser build's figures, on this machine and served locally: the site's transfer size compressed,
// the time from the page's load to its first frame, and the bot's real-time play in headless Chromium on
// SwiftShader at 390 x 844 CSS pixels for each device pixel ratio asked: frames a second and the spread
// of frame times over a run long enough to take the bot through level changes; and the pixels per CSS
// pixel the game draws at by the end (the backend lowers it while frames miss their pace), with the frames
// a second over the run's second half, once that has settled.
// Usage: node bench/web_frames.mjs [SECONDS] [RATIO...]   (after tools/web; default 30 s at 1, 2 and 3)
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { chromium, consoleOf, phone, serve, site } from "../tests/web/harness.mjs";

const seconds = Number(process.argv[2] || 30);
const ratios = (process.argv.length > 3 ? process.argv.slice(3) : ["1", "2", "3"]).map(Number);

let raw = 0;
let packed = 0;
for (const file of readdirSync(site)) {
  const bytes = readFileSync(path.join(site, file));
  raw += bytes.length;
  packed += gzipSync(bytes, { level: 9 }).length;
}
console.log(`site: ${(raw / 1e6).toFixed(2)} MB, ${(packed / 1e6).toFixed(2)} MB gzip -9`);

const server = await serve();
const browser = await chromium.launch({
  executablePath: process.env.FIELDHOP_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
});
try {
  for (const ratio of ratios) {
    const context = await browser.newContext({ ...phone, deviceScaleFactor: ratio, serviceWorkers: "block" });
    const page = await context.newPage();
    const out = consoleOf(page);
    await page.goto(server.url + "?autoplay&levels=9&seed=4&hide-fps");
    await page.waitForFunction(() => window.fieldhopFrames.first !== null, null, { timeout: 60000 });
    const first = await page.evaluate(() => window.fieldhopFrames.first);
    await page.waitForTimeout(seconds * 1000);
    const starts = await page.evaluate(() => window.fieldhopFrames.starts);
    const drawn = await page.evaluate(() => {
      const canvas = document.getElementById("canvas");
      return { width: canvas.width, height: canvas.height, density: canvas.width / canvas.getBoundingClientRect().width };
    });
    const half = starts.filter((t) => t >= (starts[60] + starts[starts.length - 1]) / 2);
    const settled = (half.length - 1) / ((half[half.length - 1] - half[0]) / 1000);
    const gaps = starts.slice(1).map((t, i) => t - starts[i]).slice(60);
    const span = (starts[starts.length - 1] - starts[60]) / 1000;
    const sorted = [...gaps].sort((a, b) => a - b);
    const over = gaps.filter((g) => g > 50).length;
    console.log(`ratio ${ratio}: first frame ${first.toFixed(0)} ms after load; ` +
      `${(gaps.length / span).toFixed(1)} frames/s over ${span.toFixed(0)} s; ` +
      `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, 99th ${sorted[Math.floor(sorted.length * 0.99)].toFixed(1)} ms, ` +
      `longest ${sorted[sorted.length - 1].toFixed(1)} ms, ${over} over 50 ms; ` +
      `second half ${settled.toFixed(1)} frames/s at ${drawn.density.toFixed(2)} px per CSS px (${drawn.width} x ${drawn.height}); ` +
      `levels reached: ${new Set(out.lines.map((l) => (l.match(/^autoplay: level (\d+)/) || [])[1]).filter(Boolean)).size}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}

// What the browser tests share: the built site served on 127.0.0.1 as tools/web --serve serves it, and
// Debian's Chromium, headless, made a phone (390 x 844 CSS pixels, touch, mobile viewport) drawing
// WebGL 2 on SwiftShader. Each test gets a profile folder of its own, so storage starts empty.
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export { chromium };

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const site = process.env.FIELDHOP_WEB_SITE || path.join(root, "build-web", "site");

export const phone = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 1,
  isMobile: true,
  hasTouch: true,
};

// Serves the site; `stop` ends the server (a process of ours, ended by its id).
export async function serve(folder = site) {
  const server = spawn("python3", [path.join(root, "tools", "web_serve.py"), folder, "0"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const found = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) resolve(found[0]);
    });
    server.on("exit", (code) => reject(new Error(`the site's server stopped (${code})`)));
  });
  return { url, stop: () => server.kill("SIGTERM") };
}

// A phone's browser keeping its storage in `dir` (a new folder unless given), so a later launch on the
// same folder is the same browser restarted.
export async function launch(dir = mkdtempSync(path.join(tmpdir(), "fieldhop-browser-"))) {
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: process.env.FIELDHOP_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=user-gesture-required"],
    ...phone,
  });
  return { context, dir, close: () => context.close(), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Kills the browser as a phone kills a tab's process: no unload, no chance to save. The browser is
// found by the profile folder it was started with, and only that process is signalled.
export function kill(dir) {
  for (const pid of readdirSync("/proc").filter((entry) => /^\d+$/.test(entry))) {
    let args;
    try {
      args = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
    } catch {
      continue;
    }
    if (args.includes(`--user-data-dir=${dir}`) && !args.some((a) => a.startsWith("--type="))) {
      process.kill(Number(pid), "SIGKILL");
      return Number(pid);
    }
  }
  throw new Error(`no browser runs on ${dir}`);
}

// Collects a page's console lines: `lines` so far, and `until(pattern)` resolving with the first line
// that matches, now or later.
export function consoleOf(page) {
  const lines = [];
  const waiting = [];
  page.on("console", (message) => {
    const line = message.text();
    lines.push(line);
    for (let i = waiting.length - 1; i >= 0; i--) {
      if (waiting[i].pattern.test(line)) waiting.splice(i, 1)[0].resolve(line);
    }
  });
  // A script error on the page fails whoever waits, at once.
  page.on("pageerror", (error) => {
    lines.push(`page error: ${error.message}`);
    for (const w of waiting.splice(0)) w.fail(new Error(`page error: ${error.message}; saw:\n${lines.join("\n")}`));
  });
  return {
    lines,
    until(pattern, timeout = 120000) {
      const seen = lines.find((l) => pattern.test(l));
      if (seen) return Promise.resolve(seen);
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no console line matching ${pattern}; saw:\n${lines.join("\n")}`)), timeout);
        waiting.push({
          pattern,
          resolve: (line) => { clearTimeout(timer); resolve(line); },
          fail: (error) => { clearTimeout(timer); reject(error); },
        });
      });
    },
  };
}

// Waits for the game's first drawn frame.
export async function firstFrame(page) {
  await page.waitForFunction(() => window.fieldhopFrames && window.fieldhopFrames.first !== null, null, { timeout: 60000 });
}

// Waits for `count` more of the game's frames: a tap lands in the game's next frame, and what it opens is
// up a few frames later, however slow the machine.
export async function afterFrames(page, count) {
  const now = await page.evaluate(() => window.fieldhopFrames.starts.length);
  await page.waitForFunction((n) => window.fieldhopFrames.starts.length >= n, now + count, { timeout: 60000 });
}

// The lines of a bot's summary that say what it achieved.
export function summaryOf(lines) {
  const keys = ["levels completed:", "coins:", "upgrades bought:", "harvesters bought:"];
  return keys.map((key) => lines.find((l) => l.startsWith(key)) || `${key} (missing)`);
}

// The game's window points (its 540 x 960 layout, as the desktop's --tap takes them) on the page.
export async function pagePoint(page, x, y) {
  const box = await page.locator("#canvas").boundingBox();
  return { x: box.x + (x / 540) * box.width, y: box.y + (y / 960) * box.height };
}

// A finger on the touch screen, through the browser's own touch input: `path` is a list of window points,
// pressed at the first, moved through the rest (a step per `stepMs`), lifted at the last.
export async function drag(page, path, stepMs = 16) {
  const cdp = await page.context().newCDPSession(page);
  const points = [];
  for (const [x, y] of path) points.push(await pagePoint(page, x, y));
  const touch = (type, p) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
  await touch("touchStart", points[0]);
  for (const p of points.slice(1)) {
    await new Promise((r) => setTimeout(r, stepMs));
    await touch("touchMove", p);
  }
  await touch("touchEnd", points[points.length - 1]);
  await cdp.detach();
}

export async function tap(page, x, y) {
  const p = await pagePoint(page, x, y);
  await page.touchscreen.tap(p.x, p.y);
}

// The page as a phone leaving it for another app, and coming back: the document reports itself hidden
// (then shown) and the events a browser sends with that are fired.
export async function hide(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    Object.defineProperty(document, "hidden", { value: true, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
    window.dispatchEvent(new PageTransitionEvent("pagehide", { persisted: true }));
  });
}
export async function show(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    Object.defineProperty(document, "hidden", { value: false, configurable: true });
    window.dispatchEvent(new PageTransitionEvent("pageshow", { persisted: true }));
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

// The profile as `?prefs` prints it from the browser's storage: its lines, once it has finished.
export async function prefsOf(context, url) {
  const page = await context.newPage();
  const out = consoleOf(page);
  await page.goto(url + "?prefs");
  await out.until(/fieldhop exited with code/);
  await page.close();
  return out.lines.filter((l) => l.startsWith('"'));
}

// The desktop binary, for what the browser must match.
export const desktopBinary = process.env.FIELDHOP_BINARY || path.join(root, "build", "app", "fieldhop");

// The share of the page's pixels that differ clearly between two screenshots (PNG buffers), compared
// in the page itself, which decodes them.
export async function changedShare(page, before, after) {
  return page.evaluate(async ([a, b]) => {
    const pixels = async (data) => {
      const image = new Image();
      image.src = "data:image/png;base64," + data;
      await image.decode();
      const c = document.createElement("canvas");
      c.width = image.width;
      c.height = image.height;
      const g = c.getContext("2d");
      g.drawImage(image, 0, 0);
      return g.getImageData(0, 0, c.width, c.height).data;
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    let changed = 0;
    for (let i = 0; i < p.length; i += 4) {
      const d = Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]);
      if (d > 60) changed++;
    }
    return changed / (p.length / 4);
  }, [before.toString("base64"), after.toString("base64")]);
}

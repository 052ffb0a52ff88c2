// A new version of the site, published while a game plays, waits: the game goes on with the files it
// started on, a second window started meanwhile plays them too, and the next start plays the new one.
// The site is served from a copy, made a new version in place as a deploy would: another cache name in
// the service worker and another mark on the page, so each window can tell which version it runs.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { consoleOf, firstFrame, launch, serve, site } from "./harness.mjs";

// Each step waits on an event; a hand-over that never comes fails the test here, not CI's whole run.
const bounded = { timeout: 180000 };
let copy;
let server;

before(async () => {
  copy = mkdtempSync(path.join(tmpdir(), "fieldhop-site-"));
  cpSync(site, copy, { recursive: true });
  server = await serve(copy);
});
after(() => {
  server.stop();
  rmSync(copy, { recursive: true, force: true });
});

// Rewrites the served copy as the next version: its service worker and its page script carry another
// version (the worker's cache is named by it), its page another build mark. Returns the new cache's name.
function publish(build) {
  const version = readFileSync(path.join(copy, "sw.js"), "utf8").match(/const VERSION = "(\w+)"/)[1];
  const next = version.slice(1) + version[0];
  for (const name of ["sw.js", "page.js"]) {
    const file = path.join(copy, name);
    writeFileSync(file, readFileSync(file, "utf8").replace(`const VERSION = "${version}"`, `const VERSION = "${next}"`));
  }
  const page = path.join(copy, "index.html");
  const text = readFileSync(page, "utf8").replace(/\n<meta name="build"[^\n]*/, "");
  writeFileSync(page, text.replace("</title>", `</title>\n<meta name="build" content="${build}">`));
  return "fieldhop-" + next;
}

// What a window runs: the build mark of the page it loaded, and the caches its origin holds.
const running = (page) => page.evaluate(async () => ({
  build: document.querySelector('meta[name="build"]')?.content ?? "first",
  version: typeof VERSION === "string" ? VERSION : "none",
  caches: (await caches.keys()).sort(),
}));

// Frames go on being drawn in a window: its game runs.
async function plays(page) {
  const now = await page.evaluate(() => window.fieldhopFrames.starts.length);
  await page.waitForFunction((n) => window.fieldhopFrames.starts.length > n + 30, now, { timeout: 60000 });
}

// The site's registration checks for a new version, as a browser does on its own now and then; resolves
// once that version has installed and waits.
const findUpdate = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update();
  const worker = registration.installing || registration.waiting;
  while (worker.state === "installing") await new Promise((r) => worker.addEventListener("statechange", r, { once: true }));
  return worker.state;
});

async function startedFirst(context, url) {
  const page = await context.newPage();
  const out = consoleOf(page);
  await page.goto(url);
  await firstFrame(page);
  return { page, out };
}

test("a new version waits while a game plays, and the next start plays it", bounded, async () => {
  const browser = await launch();
  try {
    const url = server.url + "?seed=4&hide-fps";
    const { page: game, out } = await startedFirst(browser.context, url);
    await game.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await game.evaluate(() => { window.fieldhopSameDocument = true; });
    const first = await running(game);
    assert.equal(first.caches.length, 1, first.caches.join(", "));

    const cache = publish("next");
    assert.equal(await findUpdate(game), "installed");
    // The game goes on, in the same document, on its own version's files, which stay kept.
    await plays(game);
    assert.equal(await game.evaluate(() => window.fieldhopSameDocument), true);
    const during = await running(game);
    assert.equal(during.build, first.build);
    assert.deepEqual(during.caches, [...first.caches, cache].sort());

    // A second window started while the game plays plays the version it has, and says so.
    const second = await startedFirst(browser.context, url);
    await second.out.until(/^fieldhop: the new version takes over at a later start$/);
    assert.equal((await running(second.page)).build, first.build);
    await second.page.close();
    await plays(game);
    assert.equal(await game.evaluate(() => window.fieldhopSameDocument), true);
    assert.ok(!out.lines.some((l) => l.startsWith("page error")), out.lines.join("\n"));

    // The game over and the browser closed, the next start plays the new version alone.
    await browser.close();
    const again = await launch(browser.dir);
    try {
      const next = await startedFirst(again.context, url);
      assert.deepEqual(await running(next.page), { build: "next", version: cache.slice(9), caches: [cache] });
      await plays(next.page);
    } finally {
      await again.close();
    }
  } finally {
    await browser.close().catch(() => {});
    browser.remove();
  }
});

// A start in the only window of the site asks the waiting version to take over and starts again under
// it. Should the browser still serve the old one then, that start plays the old version whole (its page
// and its cache) and says so; either way the start after plays the new one.
test("a start in the only window hands over to the waiting version", bounded, async (t) => {
  const browser = await launch();
  try {
    const url = server.url + "?seed=4&hide-fps";
    const { page } = await startedFirst(browser.context, url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const old = await running(page);
    const cache = publish("later");
    assert.equal(await findUpdate(page), "installed");

    const out = consoleOf(page);
    await page.reload();
    await firstFrame(page);
    const now = await running(page);
    if (now.build === old.build) {
      t.diagnostic("the browser put the hand-over off: the old version played, the next start the new one");
      assert.ok(out.lines.includes("fieldhop: the new version takes over at a later start"), out.lines.join("\n"));
      assert.equal(now.version, old.version);
      assert.ok(now.caches.includes(`fieldhop-${now.version}`), JSON.stringify(now));
      await page.close();
      await browser.close();
      const again = await launch(browser.dir);
      try {
        const next = await startedFirst(again.context, url);
        assert.deepEqual(await running(next.page), { build: "later", version: cache.slice(9), caches: [cache] });
      } finally {
        await again.close();
      }
    } else {
      assert.deepEqual(now, { build: "later", version: cache.slice(9), caches: [cache] });
      await plays(page);
    }
  } finally {
    await browser.close().catch(() => {});
    browser.remove();
  }
});

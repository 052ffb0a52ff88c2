// A new version of the site, put on the host while the game runs, waits: the running game keeps the
// version it started with, and the next start hands over to the new one, whose cache then replaces the
// old.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { firstFrame, launch, serve, site } from "./harness.mjs";

test("a new version takes over at the next start, never mid-game", async () => {
  const host = mkdtempSync(path.join(tmpdir(), "fieldhop-host-"));
  cpSync(site, host, { recursive: true });
  const server = await serve(host);
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    await page.goto(server.url + "?hide-fps");
    await firstFrame(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const caches = () => page.evaluate(async () => (await caches.keys()).sort());
    const [first] = await caches();
    assert.match(first, /^fieldhop-/);

    // The next version goes up, and the browser finds it while the game plays.
    const worker = path.join(host, "sw.js");
    writeFileSync(worker, readFileSync(worker, "utf8").replace(/const VERSION = "[^"]*"/, 'const VERSION = "next"'));
    await page.evaluate(() => { window.sameGame = true; });
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()).waiting);
    assert.equal(await page.evaluate(() => window.sameGame), true, "the running game was reloaded");
    assert.ok((await caches()).includes(first), "the running game's cache is gone");

    // A start: the page hands over to the waiting version before the game loads.
    await page.goto(server.url + "?hide-fps");
    await firstFrame(page);
    assert.deepEqual(await caches(), ["fieldhop-next"]);
  } finally {
    await browser.close();
    browser.remove();
    server.stop();
    rmSync(host, { recursive: true, force: true });
  }
});

// A phone's finger plays the game, through the browser's own touch events: a drag on the field steers
// the harvester, a tap presses the control under it. A page the phone hides is the app paused: the profile is saved, and play goes on once it is
// shown again. Frames that miss their pace draw fewer pixels, and a tap still lands on its control.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { afterFrames, changedShare, consoleOf, drag, firstFrame, hide, launch, pagePoint, prefsOf, serve, show, tap } from "./harness.mjs";

let server;
let browser;

before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser.close().catch(() => {});
  browser.remove();
  server.stop();
});

// The camera follows the harvester, so a harvester that drove shows a different picture of the field;
// one left standing shows nearly the same one a second later.
test("a touch drag moves the harvester", async (t) => {
  const page = await browser.context.newPage();
  await page.goto(server.url + "?seed=4&hide-fps");
  await firstFrame(page);
  await page.waitForTimeout(1000);
  const start = await page.screenshot();
  await page.waitForTimeout(1000);
  const standing = await page.screenshot();
  // Pressed low on the field, then pushed up and to the right, for about two seconds: the stick's drag.
  const path = [[270, 760]];
  for (let i = 1; i <= 60; i++) path.push([270 + i, 760 - i * 3]);
  await drag(page, path, 30);
  const driven = await page.screenshot();
  const still = await changedShare(page, start, standing);
  const moved = await changedShare(page, standing, driven);
  t.diagnostic(`pixels changed: ${still.toFixed(3)} standing, ${moved.toFixed(3)} after the drag`);
  assert.ok(still < 0.05, `a standing harvester's picture changed by ${still}`);
  assert.ok(moved > 0.3, `the picture changed by only ${moved} after the drag`);
  await page.close();
});

test("a tap presses a control, and a hidden page pauses and saves until it is shown again", async () => {
  const page = await browser.context.newPage();
  const out = consoleOf(page);
  await page.goto(server.url + "?seed=4&hide-fps");
  await firstFrame(page);
  await tap(page, 501, 95); // the settings control, under the gem counter
  await afterFrames(page, 30);
  await tap(page, 381, 349); // SOUND: on to off
  await afterFrames(page, 30);
  await hide(page);
  // Saved while hidden: a second tab reads the profile from storage. The browser's storage takes the
  // pause's write after the frame, so the page stays hidden while the second tab looks again.
  let prefs = [];
  for (let look = 0; look < 10 && !prefs.includes('"SOUND" int 0'); ++look)
    prefs = await prefsOf(browser.context, server.url);
  assert.ok(prefs.includes('"SOUND" int 0'), prefs.join("\n"));
  await show(page);
  const frames = await page.evaluate(() => window.fieldhopFrames.starts.length);
  await page.waitForFunction((n) => window.fieldhopFrames.starts.length > n + 30, frames);
  assert.ok(!out.lines.some((l) => l.startsWith("page error")), out.lines.join("\n"));
  await page.close();
});

// Every frame made slow by the page itself (a busy animation frame of 40 ms beside the game's): frames
// miss their pace on any machine, so the game draws at its floor of half a pixel per CSS pixel. The
// canvas keeps its place and size on the page, and a tap still presses the control under the finger.
test("slow frames lower the drawn resolution, and a tap still presses its control", async () => {
  const fresh = await launch();
  try {
    const page = await fresh.context.newPage();
    await page.goto(server.url + "?seed=4&hide-fps");
    await firstFrame(page);
    const box = await page.locator("#canvas").boundingBox();
    await page.evaluate(() => {
      const slow = () => {
        const end = performance.now() + 40;
        while (performance.now() < end);
        requestAnimationFrame(slow);
      };
      requestAnimationFrame(slow);
    });
    const floor = Math.round(box.width * 0.5);
    await page.waitForFunction((w) => document.getElementById("canvas").width === w, floor, { timeout: 60000 });
    assert.deepEqual(await page.locator("#canvas").boundingBox(), box);
    const canvas = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
    assert.equal(canvas[1], Math.round(box.height * 0.5));
    // Counted in the game's frames, as slow as they come: the panel has opened before its button is tapped.
    const frames = async (n) => {
      const now = await page.evaluate(() => window.fieldhopFrames.starts.length);
      await page.waitForFunction((m) => window.fieldhopFrames.starts.length >= m, now + n);
    };
    // The SOUND switch, green when on and grey when off.
    const [from, to] = [await pagePoint(page, 352, 336), await pagePoint(page, 410, 362)];
    const sound = () => page.screenshot({ clip: { x: from.x, y: from.y, width: to.x - from.x, height: to.y - from.y } });
    await tap(page, 501, 95); // the settings control
    await frames(40);
    const on = await sound();
    await tap(page, 381, 349); // SOUND: on to off
    await frames(20);
    const off = await sound();
    const changed = await changedShare(page, on, off);
    assert.ok(changed > 0.5, `the SOUND switch changed by only ${changed}`);
    await page.close();
  } finally {
    await fresh.close().catch(() => {});
    fresh.remove();
  }
});

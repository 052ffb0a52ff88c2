// A phone's finger plays the game: a drag on the field steers the harvester, a tap presses the control
// under it. A page the phone hides is the app paused: the profile is saved, and play goes on once it is
// shown again.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { consoleOf, drag, firstFrame, hide, launch, prefsOf, serve, show, tap } from "./harness.mjs";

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

// The end's state hash of a counted run on seed 4, with `hand` acting on the page once it draws.
async function endHash(hand) {
  const page = await browser.context.newPage();
  const out = consoleOf(page);
  await page.goto(server.url + "?seed=4&frames=900&hide-fps");
  await firstFrame(page);
  await hand(page);
  const end = await out.until(/^state hash at the end/);
  await page.close();
  return end;
}

test("a touch drag moves the harvester", async () => {
  const still = await endHash(async () => {});
  // Pressed low on the field, then pushed up and to the right: the stick's drag.
  const path = [[270, 760]];
  for (let i = 1; i <= 30; i++) path.push([270 + i * 2, 760 - i * 4]);
  const steered = await endHash((page) => drag(page, path));
  assert.notEqual(steered, still, "the same end with and without the drag");
});

test("a tap presses a control, and a hidden page pauses and saves until it is shown again", async () => {
  const page = await browser.context.newPage();
  const out = consoleOf(page);
  await page.goto(server.url + "?seed=4&hide-fps");
  await firstFrame(page);
  await tap(page, 501, 95); // the settings control, under the gem counter
  await page.waitForTimeout(300);
  await tap(page, 381, 349); // SOUND: on to off
  await page.waitForTimeout(300);
  await hide(page);
  // Saved while hidden: a second tab reads the profile from storage.
  const prefs = await prefsOf(browser.context, server.url);
  assert.ok(prefs.includes('"SOUND" int 0'), prefs.join("\n"));
  await show(page);
  const frames = await page.evaluate(() => window.fieldhopFrames.starts.length);
  await page.waitForFunction((n) => window.fieldhopFrames.starts.length > n + 30, frames);
  assert.ok(!out.lines.some((l) => l.startsWith("page error")), out.lines.join("\n"));
  await page.close();
});

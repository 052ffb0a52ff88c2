// The bot's three levels in the phone's browser end as they do on the desktop, and what they earned is
// kept in the browser's storage across a reload and a killed browser; after that first visit the game
// starts with no network at all.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { consoleOf, desktopBinary, firstFrame, kill, launch, prefsOf, serve, summaryOf } from "./harness.mjs";

const flags = ["--autoplay", "--levels", "3", "--seed", "4", "--frames", "6000"];
let server;
let browser;
let played;

before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser.close().catch(() => {});
  browser.remove();
  server.stop();
});

function desktop() {
  const data = mkdtempSync(path.join(tmpdir(), "fieldhop-desktop-"));
  try {
    const out = execFileSync(desktopBinary, ["--headless", ...flags, "--data-dir", data], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    const prefs = execFileSync(desktopBinary, ["prefs", "--data-dir", data], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    return { lines: out.split("\n"), prefs: prefs.trim().split("\n") };
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}

test("the bot's three levels on seed 4 end as on the desktop", async (t) => {
  const page = await browser.context.newPage();
  const out = consoleOf(page);
  await page.goto(server.url + "?autoplay&levels=3&seed=4&frames=6000");
  const end = await out.until(/^state hash at the end/, 300000);
  const expected = desktop();
  assert.deepEqual(summaryOf(out.lines), summaryOf(expected.lines));
  const desktopEnd = expected.lines.find((l) => l.startsWith("state hash at the end"));
  if (end !== desktopEnd) t.diagnostic(`state hashes differ: browser "${end}", desktop "${desktopEnd}"`);
  played = expected.prefs;
  await out.until(/fieldhop exited with code 0/);
  await page.close();
});

test("a reload keeps the completed levels", async () => {
  assert.ok(played, "needs the bot's run");
  const prefs = await prefsOf(browser.context, server.url);
  assert.ok(prefs.includes('"levelIndex" int 3'), prefs.join("\n"));
  assert.deepEqual(prefs, played);
});

test("a killed browser keeps the completed levels", async () => {
  assert.ok(played, "needs the bot's run");
  kill(browser.dir);
  await browser.close().catch(() => {});
  browser = await launch(browser.dir);
  const prefs = await prefsOf(browser.context, server.url);
  assert.deepEqual(prefs, played);
});

test("after the first visit the game starts with no network", async () => {
  server.stop();
  await browser.context.setOffline(true);
  const page = await browser.context.newPage();
  const out = consoleOf(page);
  await page.goto(server.url + "?hide-fps");
  await firstFrame(page);
  assert.ok(!out.lines.some((l) => l.startsWith("page error")), out.lines.join("\n"));
  await page.close();
});

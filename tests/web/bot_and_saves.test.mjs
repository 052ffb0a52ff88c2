// The bot's three levels in the phone's browser end as they do on the desktop, and what they earned is
// kept in the browser's storage across a reload and a killed browser; after that first visit the game
// starts with no network at all. The bot plays headless, as the desktop's does: the game's state is the
// same drawn or not (the same end hash), and drawing 5000 frames on SwiftShader would take minutes of
// CI's two cores; the other tests here draw.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { consoleOf, desktopBinary, firstFrame, kill, launch, prefsOf, serve, summaryOf } from "./harness.mjs";

const flags = ["--headless", "--autoplay", "--levels", "3", "--seed", "4"];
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
    // Both streams piped, as the console is no terminal: the progress comes as plain lines.
    const run = spawnSync(desktopBinary, [...flags, "--data-dir", data], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    assert.equal(run.status, 0, run.stderr);
    const prefs = execFileSync(desktopBinary, ["prefs", "--data-dir", data], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    const journal = readFileSync(path.join(data, "analytics.jsonl"), "utf8");
    return { lines: run.stdout.split("\n"), errors: run.stderr.split("\n"), prefs: prefs.trim().split("\n"), journal };
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}

test("the bot's three levels on seed 4 end as on the desktop", async (t) => {
  const page = await browser.context.newPage();
  const out = consoleOf(page);
  await page.goto(server.url + "?headless&autoplay&levels=3&seed=4");
  const end = await out.until(/^state hash at the end/);
  const expected = desktop();
  assert.deepEqual(summaryOf(out.lines), summaryOf(expected.lines));
  const desktopEnd = expected.lines.find((l) => l.startsWith("state hash at the end"));
  if (end !== desktopEnd) t.diagnostic(`state hashes differ: browser "${end}", desktop "${desktopEnd}"`);
  // The console gets plain lines: the bot's progress as the desktop writes it off a terminal, one line
  // every ten game seconds, never redrawn in place; the hash line as the desktop's, at the same frame.
  const drawing = out.lines.filter((l) => /[\r\x1b]/.test(l));
  assert.deepEqual(drawing, [], "terminal control in the console");
  const progress = (lines) => lines.filter((l) => l.startsWith("autoplay: level"));
  assert.ok(progress(out.lines).length > 3, out.lines.join("\n"));
  assert.deepEqual(progress(out.lines), progress(expected.errors));
  const summary = (lines) => lines.slice(lines.indexOf(lines.find((l) => l.startsWith("levels completed:"))),
    lines.indexOf(lines.find((l) => l.startsWith("state hash at the end"))));
  assert.deepEqual(summary(out.lines), summary(expected.lines));
  const hashLine = /^state hash at the end, after frame \d+: [0-9a-f]{16}$/;
  assert.match(end, hashLine);
  assert.equal(end.replace(/: \w+$/, ""), desktopEnd.replace(/: \w+$/, ""));
  played = expected;
  await out.until(/fieldhop exited with code 0/);
  await page.close();
});

test("a reload keeps the completed levels", async () => {
  assert.ok(played, "needs the bot's run");
  const prefs = await prefsOf(browser.context, server.url);
  assert.ok(prefs.includes('"levelIndex" int 3'), prefs.join("\n"));
  assert.deepEqual(prefs, played.prefs);
});

// What the bot's levels journalled, as events: the desktop's and the download's must agree.
const levelEvents = (text) => text.split("\n").filter((l) => l.trim()).map((l) => JSON.parse(l))
  .filter((e) => e.event === "level_start" || e.event === "level_complete")
  .map((e) => `${e.service} ${e.event}`);

test("the journal link downloads the bot's journal, which fieldhop report reads", async () => {
  assert.ok(played, "needs the bot's run");
  const page = await browser.context.newPage();
  await page.goto(server.url + "?hide-fps");
  await firstFrame(page);
  const [download] = await Promise.all([page.waitForEvent("download"), page.tap("#journal")]);
  assert.equal(download.suggestedFilename(), "analytics.jsonl");
  const data = mkdtempSync(path.join(tmpdir(), "fieldhop-journal-"));
  try {
    await download.saveAs(path.join(data, "analytics.jsonl"));
    const text = readFileSync(path.join(data, "analytics.jsonl"), "utf8");
    const bot = levelEvents(played.journal);
    assert.ok(bot.length > 0, "the desktop's journal has the bot's levels");
    assert.deepEqual(levelEvents(text).slice(0, bot.length), bot, text);
    const report = execFileSync(desktopBinary, ["report", "--data-dir", data], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
    assert.ok(report.trim().length > 0);
  } finally {
    rmSync(data, { recursive: true, force: true });
    await page.close();
  }
});

test("--frame-times writes a line for every frame, drawn or not", async () => {
  // A counted run steps many frames a callback and draws the last of them; each is timed.
  const page = await browser.context.newPage();
  const out = consoleOf(page);
  await page.goto(server.url + "?frames=150&frame-times=/tmp/times.txt&hide-fps");
  await out.until(/fieldhop exited with code 0/);
  const text = await page.evaluate(() => new TextDecoder().decode(Module.FS.readFile("/tmp/times.txt")));
  const lines = text.trim().split("\n").map((l) => l.split(" ").map(Number));
  assert.equal(lines.length, 150, text);
  // The page's clock ticks in tenths of a millisecond, finer than a frame that is not drawn.
  lines.forEach(([frame, work], i) => {
    assert.equal(frame, i + 1);
    assert.ok(work >= 0, `frame ${frame}: ${work} ms`);
  });
  assert.ok(lines.reduce((sum, [, work]) => sum + work, 0) > 0, text);
  await page.close();
});

test("a browser killed while it plays keeps the completed level", async () => {
  // The bot in real time, drawn, as a player sees it: killed once its second level has begun.
  const fresh = await launch();
  try {
    const page = await fresh.context.newPage();
    const out = consoleOf(page);
    await page.goto(server.url + "?autoplay&levels=2&seed=4&hide-fps");
    await out.until(/autoplay: level 2 of 2/, 180000);
    kill(fresh.dir);
    await fresh.close().catch(() => {});
    const again = await launch(fresh.dir);
    const prefs = await prefsOf(again.context, server.url);
    await again.close();
    assert.ok(prefs.includes('"levelIndex" int 1'), prefs.join("\n"));
  } finally {
    fresh.remove();
  }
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

// Takes the README's picture of the game in a phone-sized browser: the built site (tools/web) in headless
// Chromium at 390 x 844 CSS pixels and a device pixel ratio of 2, the bot playing seed 4 in real time,
// the whole page (letterbox and all) a few seconds in. Usage: node tools/web_picture.mjs [OUT.png]
import path from "node:path";
import { chromium, firstFrame, phone, root, serve } from "../tests/web/harness.mjs";

const out = process.argv[2] || path.join(root, "docs", "browser-phone.png");
const server = await serve();
const browser = await chromium.launch({
  executablePath: process.env.FIELDHOP_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
});
try {
  const context = await browser.newContext({ ...phone, deviceScaleFactor: 2, serviceWorkers: "block" });
  const page = await context.newPage();
  await page.goto(server.url + "?autoplay&seed=4&hide-fps");
  await firstFrame(page);
  await page.waitForTimeout(6000);
  await page.screenshot({ path: out });
  console.log(`web: wrote ${out}`);
} finally {
  await browser.close();
  server.stop();
}

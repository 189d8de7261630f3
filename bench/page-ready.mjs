// The time from navigation to the page's first chart drawn, in headless Chromium:
//   node page-ready.mjs URL ROUNDS
// prints the median in milliseconds. Each round is a fresh page of one browser, so the
// embedded files come from the server's memory through the cache rules it sets.
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromiumPath, launchOptions } from "../tests/webpage/chromium.mjs";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");
const [url, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 5);

const profile = mkdtempSync(join(tmpdir(), "corvane-bench-chromium-"));
const context = await chromium.launchPersistentContext(profile, launchOptions(chromiumPath()));
const times = [];
try {
  for (let i = 0; i < rounds + 1; ++i) {
    const page = await context.newPage();
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.goto(url);
    await page.waitForSelector("body[data-ready='1']", { timeout: 30000 });
    const ms = await page.evaluate(() => performance.getEntriesByName("corvane-first-chart")[0].startTime);
    if (i > 0) // the first warms the browser up
      times.push(ms);
    await page.close();
  }
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)].toFixed(1));

// The page in a real headless Chromium, at a phone's size and a desktop's:
//   node page-test.mjs --host PATH/web_page_host [--shots DIR] [--url URL]
// starts the host over a fresh folder (or uses a running server at --url), opens the page,
// and checks that the circuits' names and live values are shown, that a new reading
// changes the page within a second through the event stream, that both charts are drawn
// and that the console stays free of errors. Screenshots go to DIR as web-phone.png and
// web-desktop.png. Exits 0 when every check holds.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromiumPath, launchOptions } from "./chromium.mjs";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const args = process.argv.slice(2);
const option = (name) => (args.includes(name) ? args[args.indexOf(name) + 1] : null);
const hostPath = option("--host");
const shots = option("--shots");
let failures = 0;
let passes = 0;
function check(ok, what) {
  if (ok) {
    ++passes;
  } else {
    ++failures;
    console.error("FAILED: " + what);
  }
}

// The host prints "port N" once it listens; it takes readings on its standard input.
function startHost(folder) {
  return new Promise((resolve, reject) => {
    const host = spawn(hostPath, ["--data", folder], { stdio: ["pipe", "pipe", "inherit"] });
    let out = "";
    const timer = setTimeout(() => reject(new Error("the host did not start")), 20000);
    host.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /port (\d+)/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve({ host, url: "http://127.0.0.1:" + match[1] + "/" });
      }
    });
    host.on("exit", (code) => reject(new Error("the host ended with " + code)));
  });
}

// Pixels of a canvas that are not blank: a drawn chart has thousands.
async function drawnPixels(page, selector) {
  return page.evaluate((sel) => {
    const canvas = document.querySelector(sel + " canvas");
    if (!canvas)
      return 0;
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 3; i < data.length; i += 4)
      if (data[i] !== 0)
        ++n;
    return n;
  }, selector);
}

async function run() {
  const folder = mkdtempSync(join(tmpdir(), "corvane-page-"));
  const profile = mkdtempSync(join(tmpdir(), "corvane-chromium-"));
  const { host, url } = await startHost(folder);
  const context = await chromium.launchPersistentContext(profile, launchOptions(chromiumPath()));
  try {
    const sizes = [
      { name: "phone", width: 360, height: 740, scheme: "light" },
      { name: "desktop", width: 1366, height: 768, scheme: "dark" },
    ];
    let watts = 4321;
    let kitchenShown = "491"; // as the host starts
    for (const size of sizes) {
      const page = await context.newPage();
      const errors = [];
      page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
      page.on("pageerror", (e) => errors.push(String(e)));
      page.on("requestfailed", (r) => errors.push("request failed: " + r.url()));
      await page.setViewportSize({ width: size.width, height: size.height });
      await page.emulateMedia({ colorScheme: size.scheme });
      await page.goto(url);
      await page.waitForSelector("body[data-charts=drawn]", { timeout: 10000 });

      const names = await page.$$eval("#circuits tbody tr td:first-child", (cells) => cells.map((c) => c.textContent));
      check(JSON.stringify(names) === JSON.stringify(["Lights", "Kitchen", "Heat pump", "Unit 12"]),
            size.name + ": circuit names " + JSON.stringify(names));
      const kitchen = await page.textContent('#circuits tr[data-unit="3"] .w');
      check(kitchen === kitchenShown, size.name + ": the kitchen's live watts " + kitchenShown + ", got " + kitchen);
      check((await page.textContent("#line")) === "Logging", size.name + ": the line's state");
      check((await page.$$eval("#months tbody tr", (rows) => rows.length)) >= 2, size.name + ": month totals");

      for (const chart of ["#today-chart", "#days-chart"])
        check((await drawnPixels(page, chart)) > 1000, size.name + ": " + chart + " drawn");
      const series = await page.$$eval("#today-chart .u-legend .u-series", (s) => s.length);
      check(series === 5, size.name + ": today's chart has a series per circuit, got " + series);

      // A new reading, through the event stream.
      watts += 1111;
      const shown = watts.toLocaleString("en-US");
      kitchenShown = shown;
      const sent = Date.now();
      host.stdin.write("reading 3 " + watts + "\n");
      let changedIn = null;
      try {
        await page.waitForFunction((text) => document.querySelector('#circuits tr[data-unit="3"] .w').textContent === text,
                                   shown, { timeout: 1000, polling: "raf" });
        changedIn = Date.now() - sent;
      } catch (e) {
        changedIn = null;
      }
      check(changedIn !== null && changedIn < 1000, size.name + ": a new reading on the page within a second (" + changedIn + " ms)");

      // The line's state, too.
      host.stdin.write("line no-data No data from COM1 (/dev/ttyS0) for 2 minutes\n");
      await page.waitForFunction(() => document.querySelector("#line").dataset.line === "no-data", null, { timeout: 2000 })
        .then(() => check(true, ""), () => check(false, size.name + ": the line change shown"));
      host.stdin.write("line up \n");
      await page.waitForFunction(() => document.querySelector("#line").dataset.line === "up", null, { timeout: 2000 })
        .catch(() => {});

      // Wide enough for the page and no wider: nothing to scroll sideways on a phone.
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      check(overflow <= 0, size.name + ": no sideways scrolling (" + overflow + " px too wide)");
      await page.waitForTimeout(1200); // the chart's redraw after the reading
      if (shots) {
        mkdirSync(shots, { recursive: true });
        await page.screenshot({ path: join(shots, "web-" + size.name + ".png"), fullPage: true });
      }
      check(errors.length === 0, size.name + ": no console errors: " + JSON.stringify(errors));
      await page.close();
    }
  } finally {
    await context.close();
    host.stdin.end();
    host.kill();
    rmSync(folder, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}

const guard = setTimeout(() => { console.error("FAILED: the page test took over 90 s"); process.exit(1); }, 90000);
run().then(() => {
  clearTimeout(guard);
  console.log(passes + " passed, " + failures + " failed");
  process.exit(failures === 0 ? 0 : 1);
}, (error) => {
  clearTimeout(guard);
  console.error("FAILED: " + (error && error.stack ? error.stack : error));
  process.exit(1);
});

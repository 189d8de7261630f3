// The page in a real headless Chromium, at a phone's size and a desktop's:
//   node page-test.mjs --host PATH/web_page_host [--shots DIR]
//   node page-test.mjs --serve PATH/corvane-serve [--shots DIR]
// starts the test host (a fake follower over made-up logs, fed readings on its standard
// input) or the real corvane-serve following a fresh folder of logs (fed records appended to
// today's log, as a logging program appends them), opens the page, and checks that the circuits' names and live values are shown, that a new reading
// changes the page within a second through the event stream, that both charts are drawn
// and that the console stays free of errors. Screenshots go to DIR as web-phone.png and
// web-desktop.png. Exits 0 when every check holds.
import { spawn } from "node:child_process";
import { appendFileSync, mkdtempSync, rmSync, mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromiumPath, launchOptions } from "./chromium.mjs";

const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const args = process.argv.slice(2);
const option = (name) => (args.includes(name) ? args[args.indexOf(name) + 1] : null);
const hostPath = option("--host");
const servePath = option("--serve");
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

// The test host prints "port N" once it listens; it takes readings on its standard input.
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
        resolve({
          process: host,
          url: "http://127.0.0.1:" + match[1] + "/",
          kitchen: "491",
          reading: (watts) => { host.stdin.write("reading 3 " + watts + "\n"); return watts.toLocaleString("en-US"); },
          line: (text) => host.stdin.write(text + "\n"),
          stop: () => { host.stdin.end(); host.kill(); },
        });
      }
    });
    host.on("exit", (code) => reject(new Error("the host ended with " + code)));
  });
}

// Logs as a logging program writes them: one record a line, CR LF, cumulative figures.
const two = (n) => String(n).padStart(2, "0");
const dayName = (d) => two(d.getMonth() + 1) + "-" + two(d.getDate()) + "-" + d.getFullYear();
const counters = new Map();
function record(date, minute, unit, value) {
  const c = counters.get(unit) || { total: 0, samples: 0 };
  c.total += (value + 410) * 10;
  c.samples += 10;
  counters.set(unit, c);
  return dayName(date) + "\\" + two(Math.floor(minute / 60)) + ":" + two(minute % 60) + ":07\\" + c.total + "\\" +
         c.samples + "\\" + unit + "\\\r\n";
}

function writeFolder(folder) {
  const units = [[1, 60], [3, 150], [7, 300], [12, 20]];
  const now = new Date();
  for (let back = 3; back >= 0; --back) {
    const date = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back);
    const last = back === 0 ? now.getHours() * 60 + now.getMinutes() - 1 : 1439;
    let log = "";
    for (let m = 0; m <= last; m += 2)
      for (const [unit, base] of units)
        log += record(date, m, unit, base + Math.round(50 * Math.sin(m / 90 + unit)));
    writeFileSync(join(folder, "Mains" + dayName(date) + ".txt"), log);
  }
  writeFileSync(join(folder, "CorvaneCircuits.txt"), "1\tLights\n3\tKitchen\n7\tHeat pump\n");
}

function freePort() {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.listen(0, "127.0.0.1", () => {
      const port = probe.address().port;
      probe.close(() => resolve(port));
    });
  });
}

// The real program: it says the address it serves on standard error once it listens.
async function startServe(folder) {
  writeFolder(folder);
  let nextValue = 900; // display values the test has not logged before
  const port = await freePort();
  const noBroker = await freePort(); // nothing listens there: the MQTT side waits for a broker
  return new Promise((resolve, reject) => {
    const serve = spawn(servePath, ["--data", folder, "--http", "127.0.0.1:" + port, "--mqtt", "mqtt://127.0.0.1:" + noBroker],
                        { stdio: ["ignore", "inherit", "pipe"] });
    let err = "";
    const timer = setTimeout(() => reject(new Error("corvane-serve did not start: " + err)), 20000);
    serve.stderr.on("data", (chunk) => {
      err += chunk;
      process.stderr.write(chunk);
      if (/Serving .*http:\/\/127\.0\.0\.1:\d+\//.test(err)) {
        clearTimeout(timer);
        resolve({
          process: serve,
          url: "http://127.0.0.1:" + port + "/",
          kitchen: null, // whatever the follower made of the logs
          reading: (watts) => {
            // A record of a level not logged before, appended as the logger appends it.
            const now = new Date();
            appendFileSync(join(folder, "Mains" + dayName(now) + ".txt"),
                           record(now, now.getHours() * 60 + now.getMinutes(), 3, nextValue));
            nextValue -= 170;
            return null; // a change is what is looked for
          },
          line: null,
          stop: () => serve.kill("SIGTERM"),
        });
      }
    });
    serve.on("exit", (code) => reject(new Error("corvane-serve ended with " + code + ": " + err)));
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
  const source = servePath ? await startServe(folder) : await startHost(folder);
  const url = source.url;
  const context = await chromium.launchPersistentContext(profile, launchOptions(chromiumPath()));
  try {
    const sizes = [
      { name: "phone", width: 360, height: 740, scheme: "light" },
      { name: "desktop", width: 1366, height: 768, scheme: "dark" },
    ];
    let watts = 4321;
    let kitchenShown = source.kitchen; // as the source starts, when it is known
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

      await page.waitForFunction(() => document.querySelectorAll("#circuits tbody tr").length === 4, null, { timeout: 5000 })
        .catch(() => {});
      const names = await page.$$eval("#circuits tbody tr td:first-child", (cells) => cells.map((c) => c.textContent));
      check(JSON.stringify(names) === JSON.stringify(["Lights", "Kitchen", "Heat pump", "Unit 12"]),
            size.name + ": circuit names " + JSON.stringify(names));
      const kitchen = await page.textContent('#circuits tr[data-unit="3"] .w');
      check(kitchenShown === null ? /^[0-9,]+$/.test(kitchen) : kitchen === kitchenShown,
            size.name + ": the kitchen's live watts " + kitchenShown + ", got " + kitchen);
      if (source.line)
        check((await page.textContent("#line")) === "Logging", size.name + ": the line's state");
      check((await page.$$eval("#months tbody tr", (rows) => rows.length)) >= 1, size.name + ": month totals");
      const monthLabels = await page.$$eval("#months tbody tr th", (cells) => cells.map((c) => c.textContent));
      check(monthLabels.every((l) => /^\d\d-\d{4}$/.test(l)), size.name + ": month totals are months " + JSON.stringify(monthLabels));

      for (const chart of ["#today-chart", "#days-chart"])
        check((await drawnPixels(page, chart)) > 1000, size.name + ": " + chart + " drawn");
      const series = await page.$$eval("#today-chart .u-legend .u-series", (s) => s.length);
      check(series === 5, size.name + ": today's chart has a series per circuit, got " + series);

      // A new reading, through the event stream.
      watts += 1111;
      const sent = Date.now();
      const shown = source.reading(watts);
      kitchenShown = shown;
      let changedIn = null;
      try {
        await page.waitForFunction(([text, before]) => {
          const now = document.querySelector('#circuits tr[data-unit="3"] .w').textContent;
          return text === null ? now !== before : now === text;
        }, [shown, kitchen], { timeout: 1000, polling: "raf" });
        changedIn = Date.now() - sent;
      } catch (e) {
        changedIn = null;
      }
      check(changedIn !== null && changedIn < 1000, size.name + ": a new reading on the page within a second (" + changedIn + " ms)");

      // The line's state, too (the test host's; the real program's comes from the logging lock).
      if (source.line) {
        source.line("line no-data No data from COM1 (/dev/ttyS0) for 2 minutes");
        await page.waitForFunction(() => document.querySelector("#line").dataset.line === "no-data", null, { timeout: 2000 })
          .then(() => check(true, ""), () => check(false, size.name + ": the line change shown"));
        source.line("line up ");
        await page.waitForFunction(() => document.querySelector("#line").dataset.line === "up", null, { timeout: 2000 })
          .catch(() => {});
      }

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
    source.stop();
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

// The system's Chromium (Debian's, on PATH) as playwright-core starts it: headless, no GPU,
// nothing fetched from outside, a fresh profile each run (the caller's folder), and the
// sandbox off only when running as root, where Chromium refuses it.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";

export function chromiumPath() {
  for (const dir of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const path = join(dir, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch (e) {
        // not here
      }
    }
  }
  throw new Error("chromium is not on PATH: run scripts/install-deps");
}

export function launchOptions(executablePath) {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  // playwright-core passes --no-sandbox exactly when chromiumSandbox is false.
  const root = process.geteuid && process.geteuid() === 0;
  return { executablePath, headless: true, args, chromiumSandbox: !root, timeout: 30000 };
}

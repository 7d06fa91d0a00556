// The web remote in a real browser: starts the panel on the simulated card with its web port,
// opens the page in the system's headless chromium, turns a knob with the mouse and checks that the
// panel sent the change to the card (its frame trace). Saves a screenshot of the page.
//
//   node remote_page_test.mjs K9PANEL OUTDIR
// Exit 0 passed, 1 failed, 77 skipped (no chromium or no node modules).
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

const SKIP = 77;
const [panelPath, outDir = os.tmpdir()] = process.argv.slice(2);
const chromium = ["/usr/bin/chromium", "/usr/bin/chromium-browser"].find((p) => fs.existsSync(p));
if (!chromium) {
  console.log("SKIP: chromium is not installed");
  process.exit(SKIP);
}
let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch (e) {
  console.log("SKIP: puppeteer-core is not installed (tools/install-deps runs npm ci in tests/web)");
  process.exit(SKIP);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, test, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = await test();
    if (v) return v;
    await sleep(50);
  }
  throw new Error("timed out waiting for " + what);
}
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on("error", reject);
  });
}
// The values a traced "> 94 …" frame sets: [[id, value], …].
function triples(line) {
  const b = line.slice(2).trim().split(" ").map((h) => parseInt(h, 16));
  const out = [];
  for (let i = 0; i < b[4] && 7 + 3 * i < b.length; ++i) out.push([b[5 + 3 * i], ((b[6 + 3 * i] & 0x0f) << 8) | b[7 + 3 * i]]);
  return out;
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "k9web-"));
const runtime = path.join(tmp, "run");
const data = path.join(tmp, "data");
fs.mkdirSync(runtime, { mode: 0o700 });
fs.mkdirSync(data);
const port = await freePort();
let trace = "";
const panel = spawn(panelPath, ["--simulate", "--trace", "--remote", "--remote-port", String(port), "--data-dir", data], {
  env: { ...process.env, XDG_RUNTIME_DIR: runtime, QT_QPA_PLATFORM: "offscreen", ASAN_OPTIONS: "detect_leaks=0" },
  stdio: ["ignore", "ignore", "pipe"],
});
panel.stderr.on("data", (d) => { trace += d.toString(); });
let browser;
let failed = false;
try {
  await until("the panel's page", async () => {
    try { return (await fetch(`http://127.0.0.1:${port}/`)).ok; } catch (e) { return false; }
  }, 90000);

  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage", `--user-data-dir=${path.join(tmp, "profile")}`],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 820 });
  await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: "load" });
  const knob = await page.waitForSelector('.knob[data-param="1"]', { timeout: 20000 });
  await until("the page to connect", () => page.$eval("#status", (s) => s.dataset.state === "on"), 20000);

  const before = Number(await knob.evaluate((k) => k.getAttribute("aria-valuenow")));
  const box = await knob.boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  const up = before >= 8 ? -1 : 1;  // a drag up turns the knob up; down when it is near the top
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 10; ++i) await page.mouse.move(x, y - up * 4 * i);
  await page.mouse.up();
  const after = Number(await knob.evaluate((k) => k.getAttribute("aria-valuenow")));
  if (after === before) throw new Error(`the knob did not turn (still ${before})`);

  await until(`a 0x94 frame setting parameter 1 to ${after}`, () =>
    trace.split("\n").filter((l) => l.startsWith("> 94 ")).some((l) => triples(l).some(([id, v]) => id === 1 && v === after)), 10000);
  await until("the page to show the value", () =>
    page.$eval('.knob[data-param="1"] .value', (v, want) => v.textContent === String(want), after), 5000);

  fs.mkdirSync(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, "web-remote.png") });
  const phone = await browser.newPage();
  await phone.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await phone.goto(`http://127.0.0.1:${port}/`, { waitUntil: "load" });
  await phone.waitForSelector(".knob");
  await until("the phone page to connect", () => phone.$eval("#status", (s) => s.dataset.state === "on"), 20000);
  await phone.screenshot({ path: path.join(outDir, "web-remote-phone.png"), fullPage: true });
  console.log(`passed: knob 1 turned ${before} -> ${after} and the card received it; screenshots in ${outDir}`);
} catch (e) {
  failed = true;
  console.error("FAILED:", e.message);
  console.error(trace.split("\n").slice(-30).join("\n"));
} finally {
  if (browser) await browser.close().catch(() => {});
  panel.kill("SIGTERM");
  await Promise.race([new Promise((r) => panel.on("exit", r)), sleep(10000)]);
  if (panel.exitCode === null) panel.kill("SIGKILL");
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);

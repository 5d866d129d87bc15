// The web tests (scripts/web --test): engine_tests built for the web under
// node, then the browser test in Debian's headless chromium driven by
// puppeteer-core: the whole day's QA script in the page's test mode, whose
// journal must equal the desktop headless host's of the same script, byte for
// byte. Ends with "N passed, N failed".
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) =>
  (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const require = createRequire(path.resolve(args.modules, "x.js"));
const puppeteer = require("puppeteer-core");

let passed = 0, failed = 0;
function result(name, ok, detail) {
  if (ok) { passed += 1; console.log(`ok   ${name}`); }
  else { failed += 1; console.log(`FAIL ${name}${detail ? ": " + detail : ""}`); }
}

// --- engine_tests under node ------------------------------------------------------
// Left out: the tests that need what node's file system under WebAssembly
// lacks (FIFOs, file modes, a child process killed mid-write).
const nodeFilter = "-" + [
  "FilesTest.OpeningSkipsWhatIsNoFileWithoutWaitingOnIt",
  "FilesTest.SpecialFilesAreNeitherWaitedOnNorWrittenOver",
  "SettingsTest.StoreThatCannotBeOpenedIsLeftAlone",
  "SettingsTest.KilledWriterLeavesOldOrNewStore",
].join(":");
function engineTests() {
  const program = path.join(args.build, "bin", "engine_tests.js");
  const run = spawnSync("node", ["--no-experimental-fetch", program, `--gtest_filter=${nodeFilter}`],
                        { encoding: "utf8", cwd: args.root, maxBuffer: 64 << 20 });
  const out = (run.stdout || "") + (run.stderr || "");
  const ran = /\[==========\] (\d+) tests? from/.exec(out);
  const bad = /\[  FAILED  \] (\d+) tests?, listed below/.exec(out);
  const n = ran ? Number(ran[1]) : 0, f = bad ? Number(bad[1]) : 0;
  if (run.status !== 0 || !ran) {
    process.stdout.write(out.split("\n").filter((l) => /FAILED|Failure|error/i.test(l)).join("\n") + "\n");
  }
  passed += n - f;
  failed += f + (ran ? 0 : 1);
  console.log(`engine_tests under node: ${n - f} passed, ${f} failed`);
}

// --- the page and the browser ---------------------------------------------------
function serve() {
  return new Promise((resolve, reject) => {
    const child = spawn("python3", [path.join(args.root, "web", "serve.py"), args.site,
      path.join(args.plain, "content", "publisher"), "--quiet"], { stdio: ["ignore", "pipe", "inherit"] });
    let text = "";
    child.stdout.on("data", (d) => {
      text += d;
      const page = /page (\S+)/.exec(text);
      if (page && /promo (\S+)/.test(text)) resolve({ child, page: page[1] });
    });
    child.on("exit", () => reject(new Error("serve.py ended")));
  });
}

function chromium() {
  const which = spawnSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" });
  return process.env.MP_CHROMIUM || which.stdout.trim();
}

async function launch(profile) {
  const flags = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", `--user-data-dir=${profile}`, "--window-size=960,640"];
  if (process.getuid?.() === 0) flags.push("--no-sandbox");  // chromium refuses root otherwise
  return puppeteer.launch({ executablePath: chromium(), args: flags, headless: "new",
                            defaultViewport: { width: 960, height: 640 } });
}

async function openPage(browser, url, errors) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.goto(url);
  await page.waitForFunction(() => window.mellowpine && window.mellowpine.ready, { timeout: 60000 });
  return page;
}

// The desktop's journal of the same script, headless.
function desktopJournal(script, extra) {
  const writable = mkdtempSync(path.join(tmpdir(), "mp_web_desktop_"));
  const run = spawnSync(path.join(args.plain, "bin", "mellowpine"),
    ["--script", script, "--journal", "-", "--writable", writable, "--quiet",
     "--resources", path.join(args.plain, "content.zip"), ...extra],
    { encoding: "utf8", maxBuffer: 256 << 20 });
  rmSync(writable, { recursive: true, force: true });
  if (run.status !== 0) throw new Error("desktop run failed: " + run.stderr);
  // The writable folder is the host's choice: the page's is /data/.
  return run.stdout.split("\n").filter(Boolean).map((line) => line.split(writable + "/").join("/data/"));
}

async function dayInTestMode(browser, base) {
  const errors = [];
  const url = new URL(base);
  url.searchParams.set("test", "1");
  url.searchParams.set("start", "MainMenu");
  url.searchParams.set("offline", "1");
  const page = await openPage(browser, url.href, errors);
  const scripts = path.join(args.root, "tests", "scripts");
  for (const name of readdirSync(scripts)) {
    const text = readFileSync(path.join(scripts, name), "utf8");
    await page.evaluate((p, t) => window.mellowpine.writeFile(p, t), "/scripts/" + name, text);
  }
  const t0 = Date.now();
  const error = await page.evaluate(() => window.mellowpine.runScript(
    "include /scripts/day.txt\n", "/scripts/run.txt"));
  const seconds = (Date.now() - t0) / 1000;
  const web = await page.evaluate(() => window.mellowpine.journal());
  result("the day in test mode runs without a script error", error === "", error);
  const promo = await page.evaluate(() => window.mellowpine.promoServer);
  const desktop = desktopJournal(path.join(scripts, "day.txt"),
                                 ["--start", "MainMenu", "--offline", "--promo-server", promo]);
  let first = -1;
  for (let i = 0; i < Math.max(web.length, desktop.length); ++i)
    if (web[i] !== desktop[i]) { first = i; break; }
  result(`the day's journal equals the desktop's (${web.length} lines, ${seconds.toFixed(1)} s in the page)`,
         first < 0, first < 0 ? "" : `line ${first + 1}:\n  web:     ${web[first]}\n  desktop: ${desktop[first]}`);
  await page.close();
  result("the test-mode page reports no error", errors.length === 0, errors.join("\n"));
}

async function main() {
  if (args.build) engineTests();
  const profile = mkdtempSync(path.join(tmpdir(), "mp_web_chromium_"));
  const { child, page } = await serve();
  let browser;
  try {
    browser = await launch(profile);
    await dayInTestMode(browser, page);
  } catch (e) {
    result("the browser test", false, String(e && e.stack || e));
  } finally {
    if (browser) await browser.close();
    child.kill();
    rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main();

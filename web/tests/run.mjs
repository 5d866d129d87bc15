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

// Real time: the journal arrives on the console; a test waits for its lines.
class Journal {
  constructor(page) {
    this.lines = [];
    page.on("console", (m) => {
      const text = m.text();
      if (text.startsWith("{\"t\":")) this.lines.push(JSON.parse(text));
    });
  }
  async waitFor(what, match, seconds = 30) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const found = this.lines.find((e) => Object.entries(match).every(([k, v]) => e[k] === v));
      if (found) return found;
      if (Date.now() > until) throw new Error(`no journal line for ${what} within ${seconds} s`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  async ready(screen) { return this.waitFor(`${screen} ready`, { ev: "ready", screen }, 60); }
}

// Clicks the centre of the node's box (design space, origin bottom left).
async function clickNode(page, name) {
  const box = await page.evaluate((wanted) => {
    const queue = [window.mellowpine.dump()];
    while (queue.length) {
      const n = queue.shift();
      if (n.name === wanted && n.visible) return n.box;
      queue.push(...(n.children || []));
    }
    return null;
  }, name);
  if (!box) throw new Error(`no node ${name} on the screen`);
  const size = await page.evaluate(() => {
    const r = document.getElementById("game").getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const x = size.left + (box[0] + box[2] / 2) / 960 * size.width;
  const y = size.top + size.height - (box[1] + box[3] / 2) / 640 * size.height;
  await page.mouse.click(x, y);
}

async function drawn(page, what) {
  const share = await page.evaluate(() => window.mellowpine.litShare());
  result(`${what}: the screen is drawn (${Math.round(share * 100)} % of its pixels not black)`, share > 0.2);
}

async function wayInRealTime(browser, base) {
  const errors = [];
  const page = await browser.newPage();
  page.on("pageerror", (e) => errors.push(String(e)));
  const journal = new Journal(page);
  const t0 = Date.now();
  await page.goto(base);
  await page.waitForFunction(() => window.mellowpine && window.mellowpine.ready, { timeout: 60000 });
  await journal.ready("Policy");
  const firstFrame = await page.evaluate(() => window.mellowpine.firstFrameMs());
  console.log(`first frame ${Math.round(firstFrame)} ms after the page started loading (${Date.now() - t0} ms to ready)`);
  // The first-start screen is black (as on the desktop): nothing to look at.
  await journal.ready("Splash");
  await drawn(page, "splash");
  await journal.ready("MainMenu");
  const promo = await journal.waitFor("the promotion rules fetched", { ev: "http_done", status: 200 });
  result(`the promotion rules are fetched (${promo.url})`, true);
  await drawn(page, "main menu");
  await clickNode(page, "Play");
  await journal.ready("GamePlaySceneSelection");
  await drawn(page, "level map");
  // The map holds touches for its first seconds: tap until level 1 starts.
  for (let i = 0; ; ++i) {
    await clickNode(page, "btn1");
    try { await journal.waitFor("level 1", { ev: "scene", screen: "GamePlaySceneBreakFastMaking" }, 1); break; }
    catch (e) { if (i > 10) throw e; }
  }
  await journal.ready("GamePlaySceneBreakFastMaking");
  await drawn(page, "level 1");
  const frames = await page.evaluate(() => window.mellowpine.frameTimes);
  if (frames) console.log(`frame times (step and draw): median ${frames.median.toFixed(2)} ms, 95th ${frames.p95.toFixed(2)} ms, max ${frames.max.toFixed(2)} ms`);

  // A reload keeps the settings: what the launch does not write again reads
  // as it was.
  await page.evaluate(() => window.mellowpine.stored());
  const before = JSON.parse(await page.evaluate(() => window.mellowpine.readFile("/data/settings.json"))).values;
  journal.lines = [];
  await page.reload();
  await page.waitForFunction(() => window.mellowpine && window.mellowpine.ready, { timeout: 60000 });
  const after = JSON.parse(await page.evaluate(() => window.mellowpine.readFile("/data/settings.json"))).values;
  const rewritten = new Set(journal.lines.filter((e) => e.ev === "setting").map((e) => e.key));
  const kept = Object.keys(before).filter((k) => !rewritten.has(k));
  const changed = kept.filter((k) => JSON.stringify(before[k]) !== JSON.stringify(after[k]));
  result(`a reload keeps the settings (${kept.length} kept keys: ${kept.join(", ")})`,
         kept.length > 0 && changed.length === 0, "changed: " + changed.join(", "));
  await journal.ready("MainMenu");
  await clickNode(page, "Play");
  await journal.ready("GamePlaySceneSelection");
  // The back key opens the exit dialog (once the map takes keys).
  for (let i = 0; ; ++i) {
    await page.keyboard.press("Escape");
    try { await journal.waitFor("the exit dialog", { ev: "anim", name: "exitIn" }, 1); break; }
    catch (e) {
      if (i > 10) {
        console.log(journal.lines.filter((l) => l.frame > 0).slice(-15).map((l) => JSON.stringify(l)).join("\n"));
        throw e;
      }
    }
  }
  result("the back key opens the exit dialog", true);
  await drawn(page, "exit dialog");
  await page.close();
  result("the real-time page reports no error", errors.length === 0, errors.join("\n"));
}

async function main() {
  if (args.build) engineTests();
  const profile = mkdtempSync(path.join(tmpdir(), "mp_web_chromium_"));
  const { child, page } = await serve();
  let browser;
  try {
    browser = await launch(profile);
    await dayInTestMode(browser, page);
    await wayInRealTime(browser, page);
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

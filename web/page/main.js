// The page around the game: loads the content pack, keeps the writable folder
// in the browser's storage, feeds the finger, the back key and the page's
// visibility to the game, runs its frames on animation frames and plays its
// mix through Web Audio. With ?test=1 it plays nothing by itself: a test
// drives it through window.mellowpine (a QA script on the virtual clock, the
// node tree, the journal).
"use strict";

const params = new URLSearchParams(location.search);
const testMode = params.get("test") === "1";
const canvas = document.getElementById("game");
const message = document.getElementById("message");
const writable = "/data/";
const kDesignAspect = 960 / 640;
let journalHeld = [];  // test mode: every line, for the test to read

function show(text) {
  message.textContent = text;
  message.style.display = text ? "flex" : "none";
}

// Landscape, the whole window: the canvas takes the window's pixels and the
// game's view stretches its design area onto them (exact fit).
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  let w = window.innerWidth, h = window.innerHeight;
  if (w < h) h = Math.round(w / kDesignAspect);  // a portrait window shows a landscape band
  canvas.style.width = w + "px";
  canvas.style.height = h + "px";
  canvas.style.top = Math.round((window.innerHeight - h) / 2) + "px";
  return [Math.max(16, Math.round(w * ratio)), Math.max(16, Math.round(h * ratio))];
}

// The journal, one JSON line an event, to the console; a photo the game saved
// into its gallery is offered as a download.
function printJournal() {
  const text = Module.ccall("webTakeJournal", "string", [], []);
  if (!text) return;
  for (const line of text.split("\n")) {
    if (!line) continue;
    if (testMode) journalHeld.push(line); else console.log(line);
    const saved = line.includes('"ev":"log"') && /"text":"gallery: saved ([^"]+)"/.exec(line);
    if (saved) offerDownload(saved[1]);
  }
}

function offerDownload(path) {
  try {
    const bytes = Module.FS.readFile(path);
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
    a.download = path.split("/").pop();
    document.body.appendChild(a);
    a.click();
    a.remove();
  } catch (e) {
    console.warn("photo not offered: " + e);
  }
}

let storing = false, storeAgain = false;
function storeWritable() {  // the writable folder into IndexedDB
  if (storing) { storeAgain = true; return; }
  storing = true;
  Module.FS.syncfs(false, () => {
    storing = false;
    if (storeAgain) { storeAgain = false; storeWritable(); }
  });
}

// Web Audio pulls the engine's mix; browsers start sound only after a gesture.
let audio = null;
function startAudio() {
  if (audio || testMode) return;
  const rate = Module.ccall("webMixRate", "number", [], []);
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  audio = new Context({ sampleRate: rate });
  const frames = 1024;
  const buffer = Module._malloc(frames * 2);
  const node = audio.createScriptProcessor(frames, 0, 1);
  node.onaudioprocess = (e) => {
    const out = e.outputBuffer.getChannelData(0);
    Module.ccall("webRenderAudio", null, ["number", "number"], [buffer, out.length]);
    const samples = Module.HEAP16.subarray(buffer >> 1, (buffer >> 1) + out.length);
    for (let i = 0; i < out.length; ++i) out[i] = samples[i] / 32768;
  };
  node.connect(audio.destination);
}

function wireInput() {
  // One finger: the first pointer down owns the touch until it lifts.
  let finger = null;
  const at = (e) => {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / r.width, (e.clientY - r.top) * canvas.height / r.height];
  };
  const send = (phase, e) => Module.ccall("webTouch", null, ["number", "number", "number"], [phase, ...at(e)]);
  canvas.addEventListener("pointerdown", (e) => {
    startAudio();
    if (audio && audio.state === "suspended") audio.resume();
    if (finger !== null) return;
    finger = e.pointerId;
    canvas.setPointerCapture(e.pointerId);
    send(0, e);
  });
  canvas.addEventListener("pointermove", (e) => { if (e.pointerId === finger) send(1, e); });
  canvas.addEventListener("pointerup", (e) => { if (e.pointerId === finger) { send(2, e); finger = null; } });
  canvas.addEventListener("pointercancel", (e) => { if (e.pointerId === finger) { send(3, e); finger = null; } });
  window.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !e.repeat) Module.ccall("webBackKey", null, [], []);
  });
  // The browser's back: a history entry of our own is the back key, and is put back.
  history.pushState({ game: true }, "");
  window.addEventListener("popstate", () => {
    Module.ccall("webBackKey", null, [], []);
    history.pushState({ game: true }, "");
  });
  document.addEventListener("visibilitychange", () => {
    const visible = document.visibilityState === "visible";
    if (audio) visible ? audio.resume() : audio.suspend();
    Module.ccall("webVisibility", null, ["number"], [visible ? 1 : 0]);
    if (!visible) storeWritable();
  });
}

let firstFrameAt = 0;
function frameLoop() {
  let last = performance.now();
  const times = [];
  const step = (now) => {
    const t0 = performance.now();
    const steps = Module.ccall("webAnimationFrame", "number", ["number"], [Math.max(0, (now - last) / 1000)]);
    last = now;
    printJournal();
    if (steps > 0) times.push(performance.now() - t0);  // the game's step and draw, in ms
    if (times.length === 300) {
      times.sort((a, b) => a - b);
      window.mellowpine.frameTimes = { median: times[150], p95: times[285], max: times[299] };
      times.length = 0;
    }
    if (!firstFrameAt) firstFrameAt = performance.now();
    if (!exited) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  setInterval(storeWritable, 2000);
}

let exited = false;
var Module = {
  canvas,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onGameExit: () => {
    exited = true;
    printJournal();
    storeWritable();
    canvas.style.display = "none";
    show("Goodbye! You can close this tab.");
  },
  onRuntimeInitialized: () => { start().catch((e) => { show("The game could not start: " + e); throw e; }); },
};

async function start() {
  const [width, height] = testMode ? [960, 640] : fitCanvas();
  canvas.width = width;
  canvas.height = height;
  if (testMode) { canvas.style.width = "960px"; canvas.style.height = "640px"; }
  const gl = GL.createContext(canvas, { alpha: false, antialias: false, depth: false,
                                               stencil: false, preserveDrawingBuffer: testMode,
                                               majorVersion: 1, minorVersion: 0 });
  if (!gl) throw new Error("this browser has no WebGL");
  GL.makeContextCurrent(gl);

  const pack = await fetch("content.zip");
  if (!pack.ok) throw new Error("content.zip: " + pack.status);
  Module.FS.writeFile("/content.zip", new Uint8Array(await pack.arrayBuffer()));
  Module.FS.mkdir(writable);
  Module.FS.mount(Module.IDBFS, {}, writable);
  if (!testMode) await new Promise((done) => Module.FS.syncfs(true, done));
  const promo = params.get("promo") || (location.origin.replace(/:\d+$/, "") + ":" + (params.get("promoPort") || "9"));
  const started = Module.ccall("webStart", "number",
    ["string", "string", "string", "string", "number", "number", "number", "number"],
    ["/content.zip", writable, promo, params.get("start") || "", width, height, testMode ? 1 : 0,
     params.get("offline") === "1" ? 1 : 0]);
  if (!started) throw new Error("the game did not start");
  window.mellowpine.promoServer = promo;
  show("");
  if (!testMode) {
    wireInput();
    frameLoop();
    // The game keeps the pixel size it started with; a resized window stretches it.
    window.addEventListener("resize", fitCanvas);
  }
  window.mellowpine.ready = true;
}

window.mellowpine = {
  ready: false,
  frameTimes: null,
  // The node tree of the running scene, as the desktop's dump writes it.
  dump: () => JSON.parse(Module.ccall("webDump", "string", [], [])),
  // Test mode: a QA script on the virtual clock; "" or the script error.
  runScript: (text, name) => {
    const error = Module.ccall("webRunScript", "string", ["string", "string"], [text, name || "script"]);
    printJournal();
    return error;
  },
  journal: () => { printJournal(); const lines = journalHeld; journalHeld = []; return lines; },
  firstFrameMs: () => firstFrameAt,
  // Tests: the share of the frame's pixels that are not black.
  litShare: () => Module.ccall("webLitShare", "number", [], []),
  readFile: (path) => Module.FS.readFile(path, { encoding: "utf8" }),
  // Resolves once the writable folder is in the browser's storage.
  stored: () => new Promise((done) => Module.FS.syncfs(false, done)),
  store: storeWritable,
  // Tests: a file into the page's file system (scripts that `include` others).
  writeFile: (path, text) => {
    const dir = path.slice(0, path.lastIndexOf("/"));
    if (dir) Module.FS.mkdirTree(dir);
    Module.FS.writeFile(path, text);
  },
};

const script = document.createElement("script");
script.src = "mellowpine.js";
document.body.appendChild(script);

// The page around the game: it turns the address's query into the game's command line, sends the
// game's output to the console, keeps the page from scrolling or zooming under a finger, offers the
// analytics journal as a download, and lets the service worker swap in a new version only at a start.
"use strict";

// "?autoplay&levels=3&seed=4" is "--autoplay --levels 3 --seed 4"; "?prefs" and "?report" are the
// commands of the same name. A bare key is a flag; "key=value" is "--key value".
function commandLine(query) {
  const args = [];
  for (const part of query.replace(/^\?/, "").split("&")) {
    if (!part) continue;
    const eq = part.indexOf("=");
    const decode = (text) => decodeURIComponent(text.replace(/\+/g, " "));
    const key = decode(eq < 0 ? part : part.slice(0, eq));
    if (args.length === 0 && eq < 0 && (key === "prefs" || key === "report")) {
      args.push(key);
      continue;
    }
    args.push("--" + key);
    if (eq >= 0) args.push(decode(part.slice(eq + 1)));
  }
  return args;
}

const canvas = document.getElementById("canvas");
const status = document.getElementById("status");
const journal = document.getElementById("journal");

// A drag steers the harvester, never the page; a long press opens no menu; two fingers do not zoom.
for (const type of ["touchstart", "touchmove", "touchend", "gesturestart", "dblclick"]) {
  document.addEventListener(type, (event) => {
    if (event.target !== journal && event.cancelable) event.preventDefault();
  }, { passive: false });
}
document.addEventListener("contextmenu", (event) => event.preventDefault());
document.addEventListener("selectstart", (event) => event.preventDefault());

// The game's data folder is /data/fieldhop (the backend mounts the browser's storage at /data and
// points XDG_DATA_HOME there), so the journal is where the desktop's would be in its own data folder.
const JOURNAL = "/data/fieldhop/analytics.jsonl";

// The journal link sits in the letterbox where there is room for it.
function placeJournal() {
  const box = canvas.getBoundingClientRect();
  const room = window.innerHeight - box.bottom >= 28 || window.innerWidth - box.right >= 150;
  journal.style.display = room && window.Module && Module.FS ? "block" : "none";
}
window.addEventListener("resize", placeJournal);
journal.addEventListener("click", (event) => {
  event.preventDefault();
  let bytes;
  try {
    bytes = Module.FS.readFile(JOURNAL);
  } catch (error) {
    console.error("fieldhop: no analytics journal yet");
    return;
  }
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/x-ndjson" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = "analytics.jsonl";
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
});

// Frames as the page sees them: the time of the first, and each frame's start, for the benchmarks.
const frames = { first: null, starts: [] };
window.fieldhopFrames = frames;

window.Module = {
  thisProgram: "fieldhop",
  arguments: commandLine(location.search),
  canvas,
  print: (line) => console.log(line),
  printErr: (line) => console.error(line),
  postMainLoop() {
    const now = performance.now();
    if (frames.first === null) {
      frames.first = now;
      status.remove();
      placeJournal();
    }
    if (frames.starts.length < 100000) frames.starts.push(now);
  },
  onAbort: (what) => { status.textContent = "The game stopped: " + what; },
  onExit: (code) => { console.log("fieldhop exited with code " + code); },
};

function startGame() {
  const script = document.createElement("script");
  script.src = "fieldhop.js";
  script.onerror = () => { status.textContent = "The game could not be loaded."; };
  document.body.appendChild(script);
}

// How long a start waits for a new version to take over before it plays the one it has.
const HAND_OVER_WAIT_MS = 3000;

// A new version found while playing waits; the next start hands over to it before the game loads,
// so a game never runs on a mix of two versions.
async function start() {
  if (!("serviceWorker" in navigator)) return startGame();
  try {
    const registration = await navigator.serviceWorker.register("sw.js");
    const waiting = registration.waiting;
    if (waiting && navigator.serviceWorker.controller) {
      // Once it is in charge (as this page's controller, or as soon as it is active, whichever is
      // seen first), the page starts again under it. A browser may put the hand-over off (the old
      // version still busy); then this start plays the version it has, and the new one takes over at
      // a later start, never reloading a game already under way.
      let settled = false;
      const restart = () => {
        if (!settled) location.reload();
        settled = true;
      };
      setTimeout(() => {
        if (settled) return;
        settled = true;
        console.log("fieldhop: the new version takes over at a later start");
        startGame();
      }, HAND_OVER_WAIT_MS);
      navigator.serviceWorker.addEventListener("controllerchange", restart, { once: true });
      waiting.addEventListener("statechange", () => { if (waiting.state === "activated") restart(); });
      if (waiting.state === "activated") return restart();
      waiting.postMessage("take-over");
      return;
    }
  } catch (error) {
    console.error("fieldhop: no offline copy: " + error);
  }
  startGame();
}
start();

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

// How long a start waits for a service worker's answer before it plays the version it has; and the
// note a start leaves when it starts again for a newer version, so that it does so once.
const HAND_OVER_WAIT_MS = 3000;
const HAND_OVER_KEY = "fieldhop-hand-over";

// The version of the site this page belongs to (tools/web writes it).
const VERSION = "@VERSION@";

// A service worker's answer to a question, or "no answer" when it keeps silent.
function ask(worker, question) {
  const channel = new MessageChannel();
  return new Promise((resolve) => {
    channel.port1.onmessage = (event) => resolve(event.data);
    setTimeout(() => resolve("no answer"), HAND_OVER_WAIT_MS);
    worker.postMessage(question, [channel.port2]);
  });
}

// A new version found while playing waits; the next start hands over to it before the game loads,
// so a game never runs on a mix of two versions.
async function start() {
  if (!("serviceWorker" in navigator)) return startGame();
  try {
    const registration = await navigator.serviceWorker.register("sw.js");
    const waiting = registration.waiting;
    const controller = navigator.serviceWorker.controller;
    // The browser may put a new version in charge while the old one serves this page: then the page
    // starts again, all of it from the new version.
    const inCharge = controller && !waiting && registration.active ? await ask(registration.active, "version") : VERSION;
    if (inCharge !== VERSION && inCharge !== "no answer") {
      if (sessionStorage.getItem(HAND_OVER_KEY) === null) {
        sessionStorage.setItem(HAND_OVER_KEY, "asked");
        location.reload();
        return;
      }
    } else if (waiting && controller) {
      // It takes over only where no other window plays; once it is in charge (as this page's
      // controller, or as soon as it is active, whichever is seen first), the page starts again under
      // it. A browser may put the hand-over off (the old version still busy); then this start plays
      // the version it has, and the new one takes over at a later start.
      let settled = false;
      const later = () => {
        if (settled) return;
        settled = true;
        console.log("fieldhop: the new version takes over at a later start");
        // Should the new version come into charge all the same before the game has all its files
        // (its first frame), the start begins again under it rather than finish on a mix.
        navigator.serviceWorker.addEventListener("controllerchange", () => {
          if (frames.first === null) location.reload();
        }, { once: true });
        startGame();
      };
      const restart = () => {
        if (settled) return;
        settled = true;
        location.reload();
      };
      navigator.serviceWorker.addEventListener("controllerchange", restart, { once: true });
      waiting.addEventListener("statechange", () => { if (waiting.state === "activated") restart(); });
      if ((await ask(waiting, "take-over")) !== "taking-over") return later();
      setTimeout(later, HAND_OVER_WAIT_MS);
      return;
    }
    sessionStorage.removeItem(HAND_OVER_KEY);
  } catch (error) {
    console.error("fieldhop: no offline copy: " + error);
  }
  startGame();
}
start();

// SPDX-License-Identifier: MIT
// Starts `corvane` with a window under a private X server (Xvfb) and a
// private home, checks that the main window is real and shown by the page,
// opens and closes the console window through the bridge, answers a message
// box with the keyboard (xdotool), takes a screenshot into the test output
// folder, then closes the main window through the bridge, which ends the
// program. Skips when Xvfb is missing.
//
//   node tests/window.mjs [path to corvane] [output folder]
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { privateHomeEnv } from "./private-home.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));
const stepLimit = 30_000;
const wholeLimit = 120_000;

function found(program) {
  return spawnSync("sh", ["-c", `command -v ${program}`], { stdio: "ignore" }).status === 0;
}

if (!found("Xvfb")) {
  console.log("window test skipped: Xvfb is not installed (Debian package xvfb)");
  process.exit(0);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function withLimit(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: nothing within ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Xvfb picks a free display itself and writes its number to fd 3.
function startXvfb() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  server.stderr.resume();
  const display = new Promise((resolveDisplay, reject) => {
    let seen = "";
    server.stdio[3].on("data", (chunk) => {
      seen += chunk.toString();
      if (seen.includes("\n")) resolveDisplay(`:${seen.trim()}`);
    });
    server.on("exit", (code) => reject(new Error(`Xvfb exited early with ${code}`)));
  });
  return { server, display: withLimit(display, stepLimit, "Xvfb display number") };
}

function startCorvane(home, display) {
  const env = {
    ...privateHomeEnv(home, display),
    // No session bus and no accessibility bus here: nothing to start one.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, "no-bus")}`,
    NO_AT_BRIDGE: "1",
    // A virtual X server has no GPU, and the web view's sandbox needs user
    // namespaces that containers (and root) often lack.
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1",
  };
  const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
  let errors = "";
  child.stderr.on("data", (chunk) => (errors += chunk.toString()));
  const address = new Promise((resolveAddress, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk.toString();
      const match = seen.match(/^Corvane listening on (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64})$/m);
      if (match) resolveAddress(match[1]);
    });
    child.on("exit", (code) => reject(new Error(`corvane exited early with ${code}: ${errors}`)));
  });
  const exited = new Promise((r) => child.on("exit", (code, signal) => r(code ?? signal)));
  return { child, address: withLimit(address, stepLimit, "listening line"), exited };
}

async function call(address, command, args = {}) {
  const url = new URL(address);
  const response = await fetch(`${url.origin}/ipc/${encodeURIComponent(command)}`, {
    method: "POST",
    headers: { Authorization: `Bearer ${url.searchParams.get("token")}`, "Content-Type": "application/json" },
    body: JSON.stringify(args),
    signal: AbortSignal.timeout(stepLimit),
  });
  const body = await response.json();
  if (!response.ok) throw new Error(`${command}: ${JSON.stringify(body)}`);
  return body;
}

function windowTree(screen) {
  return spawnSync("xwininfo", ["-display", screen, "-root", "-tree"], { encoding: "utf8", timeout: stepLimit })
    .stdout;
}

function xdotool(screen, ...args) {
  const env = { ...process.env, DISPLAY: screen };
  return spawnSync("xdotool", args, { encoding: "utf8", timeout: stepLimit, env });
}

async function until(what, check) {
  const deadline = Date.now() + stepLimit;
  while (Date.now() < deadline) {
    if (await check()) return;
    await sleep(250);
  }
  throw new Error(`${what}: not within ${stepLimit} ms`);
}

const home = mkdtempSync(join(tmpdir(), "corvane-window-home-"));
mkdirSync(output, { recursive: true });
const whole = setTimeout(() => {
  console.error(`window test failed: not finished within ${wholeLimit} ms`);
  process.exit(1);
}, wholeLimit);
const { server, display } = startXvfb();
let corvane;
let failed = false;
try {
  const screen = await display;
  corvane = startCorvane(home, screen);
  const address = await corvane.address;

  // The window starts hidden; the page shows it once it has started.
  await until("the page showing the window", () => call(address, "plugin:window|is_visible"));
  if ((await call(address, "plugin:window|title")) !== "Corvane") throw new Error("the window has another title");
  if (found("xwininfo")) {
    if (!/"Corvane": \(.*\)\s+1200x800/.test(windowTree(screen))) {
      throw new Error(`no 1200x800 window "Corvane" on ${screen}`);
    }
  }

  // The page's detachable console: a second, decorated window of its own page.
  await call(address, "plugin:webview|create_webview_window", {
    options: {
      label: "console",
      url: "index.html?mode=console",
      title: "Corvane Console",
      width: 800,
      height: 600,
      minWidth: 400,
      minHeight: 300,
      center: true,
    },
  });
  const labels = await call(address, "plugin:window|get_all_windows");
  if (JSON.stringify(labels) !== JSON.stringify(["console", "main"])) throw new Error(`windows: ${labels}`);
  if ((await call(address, "plugin:window|title", { label: "console" })) !== "Corvane Console") {
    throw new Error("the console window has another title");
  }
  if (found("xwininfo")) {
    const console800x600 = /"Corvane Console": \(.*\)\s+800x600/;
    await until("the console window on screen", () => console800x600.test(windowTree(screen)));
  }
  await call(address, "plugin:window|destroy", { label: "console" });
  if (JSON.stringify(await call(address, "plugin:window|get_all_windows")) !== JSON.stringify(["main"])) {
    throw new Error("the console window is still there");
  }

  // A message box waits for the user; the keyboard answers it.
  if (found("xdotool")) {
    const answer = call(address, "plugin:dialog|message", {
      options: { title: "Corvane question", message: "Go on?", buttons: "OkCancel" },
    });
    let box = "";
    await until("the message box on screen", () => {
      box = xdotool(screen, "search", "--name", "^Corvane question$").stdout.trim().split("\n")[0];
      return box !== "";
    });
    xdotool(screen, "windowfocus", "--sync", box);
    xdotool(screen, "key", "--clearmodifiers", "Return");
    if ((await withLimit(answer, stepLimit, "the message box's answer")) !== true) {
      throw new Error("Return did not accept the message box");
    }
  } else {
    console.log("window test: no message box, xdotool is not installed");
  }
  const entry = join(home, ".local/share/applications/ru.velmoradev.corvane.desktop");
  await until("the desktop entry for corvane: links", () => existsSync(entry));
  if (!readFileSync(entry, "utf8").includes("MimeType=x-scheme-handler/corvane;")) {
    throw new Error("the desktop entry does not name the corvane scheme");
  }

  if (found("import")) {
    // The page shows the window while it checks for updates; the shot waits
    // for the screen that follows.
    await sleep(3000);
    const shot = join(output, "corvane-window.png");
    const taken = spawnSync("import", ["-display", screen, "-window", "root", shot], { timeout: stepLimit });
    if (taken.status !== 0) throw new Error(`the screenshot failed: ${taken.stderr}`);
  } else {
    console.log("window test: no screenshot, ImageMagick's import is not installed");
  }

  // Closing the last window ends the program.
  await call(address, "plugin:window|close");
  const code = await withLimit(corvane.exited, stepLimit, "exit after the window closed");
  if (code !== 0) throw new Error(`corvane exited with ${code}`);
  console.log(
    "window test: the page showed the main window, its console window opened and closed, a message box took" +
      " its answer; closing the main window ended the program",
  );
} catch (e) {
  failed = true;
  console.error("window test failed:", e);
} finally {
  if (corvane && corvane.child.exitCode === null && corvane.child.signalCode === null) {
    corvane.child.kill("SIGTERM");
    await withLimit(corvane.exited, 10_000, "exit on SIGTERM").catch(() => corvane.child.kill("SIGKILL"));
  }
  server.kill("SIGTERM");
  rmSync(home, { recursive: true, force: true });
  clearTimeout(whole);
}
process.exit(failed ? 1 : 0);

// SPDX-License-Identifier: MIT
// What the browser tests share: `corvane --headless` started in a private
// home, its commands called from the test, its database written before a
// step, and Debian's Chromium opened on the page.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { privateHomeEnv } from "./private-home.mjs";

export const timeout = 30_000;
export const installTimeout = 120_000;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the program; `address` resolves to the page's address with its token.
export function launch(binary, home, { port } = {}) {
  const args = ["--headless", ...(port ? ["--port", String(port)] : [])];
  const child = spawn(binary, args, { env: privateHomeEnv(home), stdio: ["ignore", "pipe", "inherit"] });
  const exited = new Promise((resolveExit) => child.once("exit", (code, signal) => resolveExit(code ?? signal)));
  const address = new Promise((resolveAddress, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error(`no address printed within ${timeout} ms`)), timeout);
    child.stdout.on("data", (chunk) => {
      seen += chunk.toString();
      const match = seen.match(/^Corvane listening on (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64})$/m);
      if (match) {
        clearTimeout(timer);
        resolveAddress(match[1]);
      }
    });
    child.once("exit", (code) => reject(new Error(`corvane exited early with ${code}`)));
  });
  return { child, address, exited };
}

// Ends the program with SIGTERM (or the signal given) and answers its exit code.
export function ended(run, signal = "SIGTERM") {
  if (run.child.exitCode === null && run.child.signalCode === null) run.child.kill(signal);
  return run.exited;
}

// Calls a command as the page does, with the token of the address.
export async function call(address, command, args = {}) {
  const url = new URL(address);
  const response = await fetch(`${url.origin}/ipc/${encodeURIComponent(command)}`, {
    method: "POST",
    headers: { Authorization: `Bearer ${url.searchParams.get("token")}`, "Content-Type": "application/json" },
    body: JSON.stringify(args),
    signal: AbortSignal.timeout(timeout),
  });
  const text = await response.text();
  const body = text === "" ? null : JSON.parse(text);
  if (!response.ok) throw Object.assign(new Error(`${command}: ${text}`), { body });
  return body;
}

function findDatabase(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isFile() && entry.name === "launcher.db") return path;
    if (entry.isDirectory()) {
      const found = findDatabase(path);
      if (found) return found;
    }
  }
  return null;
}

export const quote = (text) => `'${String(text).replaceAll("'", "''")}'`;

export function sql(home, statement) {
  const database = findDatabase(home);
  if (!database) throw new Error("the program made no database");
  // The program writes its own rows at start-up; wait for its lock as its own
  // connections do instead of failing at once.
  return execFileSync("sqlite3", ["-cmd", ".timeout 10000", database, statement], { timeout, encoding: "utf8" });
}

// The endpoint settings are read on every use, so writing them into the
// settings table of the running program points it at a fixture.
export function pointAt(home, endpoints) {
  const rows = Object.entries(endpoints)
    .map(([key, value]) => `(${quote(key)}, ${quote(value)}, '2024-01-01T00:00:00Z')`)
    .join(", ");
  sql(home, `INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES ${rows};`);
}

// Java 17 from this machine, registered as a person does in the Java settings.
export async function registerSystemJava(address) {
  const found = (await call(address, "scan_system_java")).find((j) => j.major_version === 17);
  if (!found) throw new Error("no Java 17 found on this machine");
  return call(address, "add_custom_java", { path: found.path });
}

// Starts the program pointed at the game's services `endpoints`, with this
// machine's Java, and opens the page on its empty library; answers the
// page's address.
export async function openEmptyLibrary({ start, home, page }, endpoints) {
  const url = await start().address;
  pointAt(home, endpoints);
  await registerSystemJava(url);
  await page.goto(url, { timeout });
  await page.getByText("Сборок пока нет").waitFor({ timeout });
  return url;
}

// Opens the creation form and fills it for a Vanilla instance (a server with
// `server`) of `version` named `name`; answers the form's dialog.
export async function fillVanillaForm(page, version, name, { server = false } = {}) {
  await page.getByRole("button", { name: "Новая сборка" }).click();
  const dialog = page.getByRole("dialog", { name: "Новая сборка" });
  await dialog.getByRole("radio", { name: "Vanilla", exact: true }).click();
  if (server) await dialog.getByRole("radio", { name: "Сервер", exact: true }).click();
  await dialog.locator(`#create-version option[value="${version}"]`).waitFor({ state: "attached", timeout });
  await dialog.locator("#create-version").selectOption(version);
  await dialog.getByLabel("Название").fill(name);
  return dialog;
}

export async function openBrowser(profile, { width = 1280, height = 800 } = {}) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    viewport: { width, height },
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return { context, page };
}

// Parts of one test that fail on their own: a failed part is reported with
// its screenshot, the page is loaded anew for the next, and `finish` fails
// the test when any part did.
export function parts(test, page, shot, url) {
  const failures = [];
  return {
    async part(name, body) {
      try {
        await body();
      } catch (e) {
        failures.push(`${name}: ${e.message.split("\n")[0]}`);
        console.error(`${test} test, ${name}:`, e);
        await shot(`failed-${name.replaceAll(" ", "-")}`).catch(() => {});
        await page.goto(url, { timeout }).catch(() => {});
      }
    },
    finish() {
      if (failures.length > 0) throw new Error(failures.join("; "));
    },
  };
}

// One browser test: a private home and browser profile, the output folder,
// and everything torn down whatever happens. `body` gets the folders and
// answers the line printed on success; each program it started with `start`
// is ended and must exit cleanly.
export async function browserTest(name, binary, output, body) {
  const home = mkdtempSync(join(tmpdir(), `corvane-${name}-home-`));
  const profile = mkdtempSync(join(tmpdir(), `corvane-${name}-profile-`));
  mkdirSync(output, { recursive: true });
  const runs = [];
  const cleanups = [];
  let context;
  let page;
  let failed = false;
  const start = (options) => {
    const run = launch(binary, home, options);
    runs.push(run);
    return run;
  };
  try {
    const browser = await openBrowser(profile);
    context = browser.context;
    page = browser.page;
    const shot = (step) => page.screenshot({ path: join(output, `${name}-${step}.png`) });
    const done = await body({ home, start, context, page, shot, cleanup: (f) => cleanups.push(f) });
    console.log(`${name} test: ${done}`);
  } catch (e) {
    failed = true;
    console.error(`${name} test failed:`, e);
    await page?.screenshot({ path: join(output, `${name}-failure.png`) }).catch(() => {});
  } finally {
    await context?.close();
    for (const run of runs) {
      const code = await ended(run);
      if (run.expectKilled) continue;
      if (code !== 0 && code !== null) {
        failed = true;
        console.error(`corvane exited with ${code}`);
      }
    }
    for (const cleanup of cleanups) await cleanup();
    rmSync(home, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

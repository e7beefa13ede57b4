// SPDX-License-Identifier: MIT
// Starts `corvane --headless` with a private home, opens the address it
// prints in Debian's Chromium, and checks that the page calls a command and
// shows its answer. The screenshot goes to the test output folder.
//
//   node tests/browser.mjs [path to corvane] [output folder]
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { privateHomeEnv } from "./private-home.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));
const timeout = 30_000;

function startCorvane(home) {
  const env = privateHomeEnv(home);
  const child = spawn(binary, ["--headless"], { env, stdio: ["ignore", "pipe", "inherit"] });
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
    child.on("exit", (code) => reject(new Error(`corvane exited early with ${code}`)));
  });
  return { child, address };
}

function stopped(child) {
  return new Promise((resolveExit) => {
    if (child.exitCode !== null) return resolveExit(child.exitCode);
    child.once("exit", (code) => resolveExit(code));
    child.kill("SIGTERM");
  });
}

const home = mkdtempSync(join(tmpdir(), "corvane-browser-home-"));
const profile = mkdtempSync(join(tmpdir(), "corvane-browser-profile-"));
mkdirSync(output, { recursive: true });
const { child, address } = startCorvane(home);
let context;
let failed = false;
try {
  const url = await address;
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: { width: 1200, height: 800 },
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const blocked = [];
  page.on("console", (message) => {
    if (message.text().includes("Content Security Policy")) blocked.push(message.text());
  });

  const response = await page.goto(url, { timeout });
  if (!response?.headers()["content-security-policy"]?.includes("script-src 'self' 'wasm-unsafe-eval' 'sha256-")) {
    throw new Error("the page came without its content-security policy");
  }
  if ((await page.getAttribute("html", "lang")) !== "ru") throw new Error("the page is not in Russian");

  // Without the settings and update commands on this build the page starts
  // with its defaults, then leaves the update screen.
  await page.click('[data-screen="settings"]', { timeout });
  await page.getByRole("tab", { name: "Приватность" }).click({ timeout });
  const privacy = page.getByTestId("profiler-privacy");
  await privacy.getByText("Предупреждение о приватности").waitFor({ timeout });
  await privacy.getByText("Хранится 30 дней").waitFor({ timeout });
  await page.screenshot({ path: join(output, "corvane-settings-privacy.png") });
  if (blocked.length > 0) throw new Error(`the policy blocked: ${blocked.join("; ")}`);
  console.log("browser test: the page called get_spark_privacy_warning and showed its answer");
} catch (e) {
  failed = true;
  console.error("browser test failed:", e);
} finally {
  await context?.close();
  const code = await stopped(child);
  if (code !== 0 && code !== null) {
    failed = true;
    console.error(`corvane exited with ${code}`);
  }
  rmSync(home, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);

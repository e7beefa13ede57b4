// SPDX-License-Identifier: MIT
// How long a call of the page takes while an install floods it with
// progress events: the real program started headless in a private home,
// the game's services fixture on 127.0.0.1 serving a version with a few
// thousand asset files, and Debian's Chromium driving the install from the
// creation form with the downloads panel open. Each file is answered after a
// short pause, so the install takes about as long as a real one. While it
// runs, the page calls list_instances one call after another and times each
// from the page's side (so a busy page shows in the figures as well as a
// busy bridge), and records the longest gap between two animation frames.
// Each run has a fresh home, so each downloads every file. Started by hand,
// not by the tests:
//
//   node bench/page_latency.mjs [path to corvane] [runs] [asset files]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gameVersion, startGameServices } from "../ui/tests/game-services.mjs";
import { call, ended, fillVanillaForm, launch, openBrowser, pointAt, registerSystemJava, timeout } from "../ui/tests/harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../build/src/corvane"));
const runs = Number(process.argv[3] ?? 3);
const assetCount = Number(process.argv[4] ?? 3000);
const installLimit = 600_000;

// Counts the events of the install from outside the page, so counting costs
// the page nothing.
async function countEvents(address, name) {
  const url = new URL(address);
  const abort = new AbortController();
  const response = await fetch(`${url.origin}/events`, {
    headers: { Authorization: `Bearer ${url.searchParams.get("token")}` },
    signal: abort.signal,
  });
  const counter = { count: 0, stop: () => abort.abort() };
  const needle = `event: ${name}\n`;
  (async () => {
    let carry = "";
    const decoder = new TextDecoder();
    try {
      for await (const chunk of response.body) {
        const text = carry + decoder.decode(chunk, { stream: true });
        counter.count += text.split(needle).length - 1;
        carry = text.slice(-needle.length);
      }
    } catch {
      // Stopped.
    }
  })();
  return counter;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function oneRun(services) {
  const home = mkdtempSync(join(tmpdir(), "corvane-bench-home-"));
  const profile = mkdtempSync(join(tmpdir(), "corvane-bench-profile-"));
  const run = launch(binary, home);
  let context;
  try {
    const url = await run.address;
    pointAt(home, services.endpoints);
    await registerSystemJava(url);
    ({ context } = await openBrowser(profile));
    const page = context.pages()[0];
    await page.goto(url, { timeout });
    await page.getByRole("heading", { name: "Сборки" }).waitFor({ timeout });

    // Watched as a user would: the downloads panel open.
    await page.getByTestId("downloads-button").click();
    const dialog = await fillVanillaForm(page, gameVersion, "Замер");

    const events = await countEvents(url, "download-progress");
    // The sampler runs in the page from before the click until the card
    // reads ready.
    await page.evaluate(() => {
      const state = { calls: [], longestFrame: 0, running: true };
      window.__latency = state;
      let last = performance.now();
      const frame = (now) => {
        state.longestFrame = Math.max(state.longestFrame, now - last);
        last = now;
        if (state.running) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      (async () => {
        while (state.running) {
          const started = performance.now();
          await (await fetch("/ipc/list_instances", { method: "POST", body: "{}" })).text();
          state.calls.push(performance.now() - started);
          await new Promise((r) => setTimeout(r, 20));
        }
      })();
    });
    const began = Date.now();
    await dialog.getByRole("button", { name: "Создать" }).click();
    // The back end says when the install ended, whatever the page shows.
    for (;;) {
      const made = (await call(url, "list_instances")).find((i) => i.name === "Замер");
      if (made?.status === "stopped") break;
      if (made?.status === "error") throw new Error(`the install failed: ${made.installation_error}`);
      if (Date.now() - began > installLimit) throw new Error("the install did not end in time");
      await new Promise((r) => setTimeout(r, 100));
    }
    const seconds = (Date.now() - began) / 1000;
    const { calls, longestFrame } = await page.evaluate(() => {
      window.__latency.running = false;
      return window.__latency;
    });
    events.stop();
    const sorted = [...calls].sort((a, b) => a - b);
    return {
      seconds,
      events: events.count,
      calls: sorted.length,
      p50: percentile(sorted, 50),
      p95: percentile(sorted, 95),
      p99: percentile(sorted, 99),
      max: sorted[sorted.length - 1],
      longestFrame,
    };
  } finally {
    await context?.close();
    await ended(run);
    rmSync(home, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}

const ms = (value) => `${value.toFixed(1)} ms`;
const services = await startGameServices({ chunkDelayMs: 20, assetCount, fileDelayMs: 200 });
const results = [];
try {
  for (let i = 1; i <= runs; i++) {
    const r = await oneRun(services);
    results.push(r);
    console.log(
      `run ${i}: install ${r.seconds.toFixed(1)} s, ${r.events} download-progress events (${Math.round(r.events / r.seconds)}/s), ` +
        `${r.calls} calls: p50 ${ms(r.p50)}, p95 ${ms(r.p95)}, p99 ${ms(r.p99)}, max ${ms(r.max)}; longest frame ${ms(r.longestFrame)}`,
    );
  }
} finally {
  await services.close();
}
const spread = (key) => {
  const values = results.map((r) => r[key]).sort((a, b) => a - b);
  return `${ms(values[Math.floor(values.length / 2)])} (${ms(values[0])} – ${ms(values[values.length - 1])})`;
};
console.log(`page call latency over ${runs} runs of ${assetCount} asset files, median of runs (lowest – highest):`);
for (const key of ["p50", "p95", "p99", "longestFrame"]) console.log(`  ${key}: ${spread(key)}`);

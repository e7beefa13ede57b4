// SPDX-License-Identifier: MIT
// Starts `corvane --headless` with a private home, opens the address it
// prints in Debian's Chromium, and checks that the page calls a command and
// shows its answer, and that a plain browser tab, with no window of the
// program to act on, offers no window buttons. The screenshot goes to the
// test output folder.
//
//   node tests/browser.mjs [path to corvane] [output folder]
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { browserTest, timeout } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));

await browserTest("browser", binary, output, async ({ start, page, shot }) => {
  const url = await start().address;
  const blocked = [];
  const failures = [];
  page.on("console", (message) => {
    if (message.text().includes("Content Security Policy")) blocked.push(message.text());
    if (message.type() === "error") failures.push(message.text());
  });

  const response = await page.goto(url, { timeout });
  if (!response?.headers()["content-security-policy"]?.includes("script-src 'self' 'wasm-unsafe-eval' 'sha256-")) {
    throw new Error("the page came without its content-security policy");
  }
  if ((await page.getAttribute("html", "lang")) !== "ru") throw new Error("the page is not in Russian");

  // A tab of a headless program: no window buttons, and nothing asked of a window.
  await page.getByRole("heading", { name: "Сборки" }).waitFor({ timeout });
  for (const name of ["Свернуть", "Развернуть", "Закрыть"]) {
    if ((await page.getByRole("banner").getByRole("button", { name, exact: true }).count()) > 0) {
      throw new Error(`a browser tab offers the window button "${name}"`);
    }
  }

  await page.click('[data-screen="settings"]', { timeout });
  await page.getByRole("tab", { name: "Приватность" }).click({ timeout });
  const privacy = page.getByTestId("profiler-privacy");
  await privacy.getByText("Предупреждение о приватности").waitFor({ timeout });
  await privacy.getByText("Хранится 30 дней").waitFor({ timeout });
  await shot("settings-privacy");
  if (blocked.length > 0) throw new Error(`the policy blocked: ${blocked.join("; ")}`);
  const windowFailures = failures.filter((text) => text.includes("window not found") || text.includes("Failed to show window"));
  if (windowFailures.length > 0) throw new Error(`the page asked for a window: ${windowFailures.join("; ")}`);
  return "the page called get_spark_privacy_warning and showed its answer; a browser tab has no window buttons";
});

// SPDX-License-Identifier: MIT
// An install's progress as the page shows it, against `corvane --headless`
// and the game's services fixture serving a version with a few hundred asset
// files: the install's entry in the downloads panel says how many of its
// files and bytes are done of how many, its speed and the time left, and
// from the first frame it shows to its last these figures, its bar and the
// title bar's percentage only grow, while the rows of single files come and
// go. A screenshot of the install under way goes to the test output folder.
//
//   node tests/progress.mjs [path to corvane] [output folder]
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gameVersion, startGameServices } from "./game-services.mjs";
import { browserTest, fillVanillaForm, installTimeout, openEmptyLibrary, timeout } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));

// The client jar trickles for about four seconds; the assets, each answered
// after a pause, finish well before it and together weigh more than it, so
// the rows of the files at work say little of the whole.
const assetCount = 400;
const services = await startGameServices({ assetCount, fileDelayMs: 100, assetSize: 8192 });
// The version record, the client jar, the asset index and the assets.
const files = assetCount + 3;

// Runs in the page: on every frame, what the install's entry and the title
// bar show, kept whenever it changed.
function watch() {
  const seen = [];
  window.__progress = seen;
  let last = "";
  const frame = () => {
    const job = document.querySelector('[data-testid="download-job"]');
    const sample = {
      title: document.querySelector('[data-testid="downloads-button"]')?.innerText.trim() ?? "",
      job: job && {
        filesDone: Number(job.dataset.filesDone),
        filesTotal: Number(job.dataset.filesTotal),
        bytesDone: Number(job.dataset.bytesDone),
        bytesTotal: Number(job.dataset.bytesTotal),
        percent: Number(job.querySelector('[role="progressbar"]').getAttribute("aria-valuenow")),
        text: job.innerText,
      },
    };
    const key = JSON.stringify(sample);
    if (key !== last) seen.push(sample);
    last = key;
    if (!window.__stopProgress) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// Where a figure of consecutive samples went down.
function fallsOf(values, what) {
  const falls = [];
  for (let i = 1; i < values.length; i++) {
    if (values[i] < values[i - 1]) falls.push(`${what} ${values[i - 1]} → ${values[i]}`);
  }
  return falls;
}

await browserTest("progress", binary, output, async (test) => {
  const { page, shot, cleanup } = test;
  cleanup(() => services.close());
  const url = await openEmptyLibrary(test, services.endpoints);
  await page.getByTestId("downloads-button").click();

  const dialog = await fillVanillaForm(page, gameVersion, "Прогресс");
  await page.evaluate(watch);
  await dialog.getByRole("button", { name: "Создать" }).click();

  // Under way: every figure in words, as the person reads it.
  const job = page.getByTestId("download-job");
  await job.filter({ hasText: "осталось" }).waitFor({ timeout });
  await shot("installing");
  const words = await job.innerText();
  // Numbers group their digits with a space of some width; \s takes any.
  const number = String.raw`\d[\d,\s]*`;
  const unit = "(Б|КБ|МБ)";
  const expected = new RegExp(
    `${number} из ${number} файл(а|ов) · ${number} из ${number} ${unit}[\\s\\S]*${number} ${unit}/с · осталось \\d+:\\d\\d`,
  );
  if (!expected.test(words)) throw new Error(`the install's entry reads "${words}"`);

  const card = page.getByTestId("instance-card").filter({ hasText: "Прогресс" });
  await card.locator('[data-status="ready"]').waitFor({ timeout: installTimeout });
  await page.getByTestId("downloads-panel").getByText("Сейчас ничего не загружается.").waitFor({ timeout });
  const seen = await page.evaluate(() => {
    window.__stopProgress = true;
    return window.__progress;
  });

  const jobs = seen.map((s) => s.job).filter(Boolean);
  if (jobs.length < 5) throw new Error(`the install's entry changed only ${jobs.length} times`);
  const falls = ["filesDone", "filesTotal", "bytesDone", "bytesTotal", "percent"].flatMap((key) =>
    fallsOf(
      jobs.map((j) => j[key]),
      key,
    ),
  );
  // The title bar shows a percentage while something runs; each stretch of
  // it only grows.
  const stretches = [[]];
  for (const { title } of seen) {
    if (/^\d+%$/.test(title)) stretches.at(-1).push(Number(title.slice(0, -1)));
    else if (stretches.at(-1).length > 0) stretches.push([]);
  }
  falls.push(...stretches.flatMap((s) => fallsOf(s, "title bar")));
  if (falls.length > 0) throw new Error(`figures went down: ${falls.slice(0, 10).join("; ")}`);
  const most = jobs.at(-1);
  if (most.filesTotal !== files) throw new Error(`the entry counted ${most.filesTotal} files, not ${files}`);
  if (!jobs.some((j) => j.filesDone > 0 && j.filesDone < j.filesTotal && j.bytesDone < j.bytesTotal)) {
    throw new Error("the entry never showed part of its files done");
  }
  return `${jobs.length} changes of the install's entry up to ${most.filesDone} of ${most.filesTotal} files and ${most.bytesDone} of ${most.bytesTotal} bytes, none going down`;
});

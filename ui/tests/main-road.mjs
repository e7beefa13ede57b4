// SPDX-License-Identifier: MIT
// The main road through the page against `corvane --headless` in a private
// home, with the game's services served by a fixture on 127.0.0.1: see the
// loaders limit the form's versions, create an instance in the form, watch
// its installation in the downloads panel, see it installed with its play
// controls, play it as an offline player and stop it, switch the page to
// English, and see back-end errors in their one-line form.
// A screenshot of each step goes to the test output folder.
//
//   node tests/main-road.mjs [path to corvane] [output folder]
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { fabricVersions, gameVersion, olderVersion, startGameServices } from "./game-services.mjs";
import { privateHomeEnv } from "./private-home.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));
const timeout = 30_000;
const installTimeout = 120_000;

function launch(home) {
  const child = spawn(binary, ["--headless"], { env: privateHomeEnv(home), stdio: ["ignore", "pipe", "inherit"] });
  const address = new Promise((resolveAddress, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk.toString();
      const match = seen.match(/^Corvane listening on (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64})$/m);
      if (match) resolveAddress(match[1]);
    });
    child.on("exit", (code) => reject(new Error(`corvane exited early with ${code}`)));
    setTimeout(() => reject(new Error(`no address printed within ${timeout} ms`)), timeout);
  });
  return { child, address };
}

function ended(child) {
  return new Promise((resolveExit) => {
    if (child.exitCode !== null) return resolveExit(child.exitCode);
    child.once("exit", (code) => resolveExit(code));
    child.kill("SIGTERM");
  });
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

// The endpoint settings are read on every use, so writing them into the
// settings table of the running program points it at the fixture.
const quote = (text) => `'${text.replaceAll("'", "''")}'`;

function sql(home, statement) {
  const database = findDatabase(home);
  if (!database) throw new Error("the program made no database");
  // The program writes its own rows at start-up; wait for its lock as its own
  // connections do instead of failing at once.
  execFileSync("sqlite3", ["-cmd", ".timeout 10000", database, statement], { timeout });
}

function pointAt(home, endpoints) {
  const rows = Object.entries(endpoints)
    .map(([key, value]) => `(${quote(key)}, ${quote(value)}, '2024-01-01T00:00:00Z')`)
    .join(", ");
  sql(home, `INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES ${rows};`);
}

// An offline player made active as the accounts screen stores one: the UUID
// is the name-based offline UUID of the name.
function activateOfflinePlayer(home, name, uuid) {
  const now = "2024-01-01T00:00:00+00:00";
  sql(
    home,
    "UPDATE accounts SET is_active = 0 WHERE is_active = 1; " +
      "INSERT INTO accounts (id, account_type, username, uuid, is_active, added_at, last_used_at) " +
      `VALUES ('roadplayer01', 'offline', ${quote(name)}, ${quote(uuid)}, 1, '${now}', '${now}');`,
  );
}

// A back-end error as the page shows it: "message. recovery hint".
function formatted(problem) {
  if (!problem.message || !problem.recovery_hint) throw new Error(`not an error with a hint: ${JSON.stringify(problem)}`);
  return `${problem.message}. ${problem.recovery_hint}`;
}

const services = await startGameServices();
const home = mkdtempSync(join(tmpdir(), "corvane-road-home-"));
const profile = mkdtempSync(join(tmpdir(), "corvane-road-profile-"));
mkdirSync(output, { recursive: true });
const { child, address } = launch(home);
let context;
let page;
let failed = false;
try {
  const url = await address;
  pointAt(home, services.endpoints);
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-sync"],
    viewport: { width: 1280, height: 800 },
  });
  page = context.pages()[0] ?? (await context.newPage());
  const shot = (name) => page.screenshot({ path: join(output, `main-road-${name}.png`) });
  await page.goto(url, { timeout });

  // An empty library in Russian.
  await page.getByText("Сборок пока нет").waitFor({ timeout });
  await shot("1-empty");

  // An error of the back end in its one-line form "message. recovery hint":
  // the game's metadata service answers nothing at first (nor does NeoForge's,
  // the form's first loader: the same text shows once).
  pointAt(home, { ...services.endpoints, endpoint_game_meta: `${services.endpoints.endpoint_game_meta}/nowhere` });
  await page.getByRole("button", { name: "Новая сборка" }).click();
  const dialog = page.getByRole("dialog", { name: "Новая сборка" });
  const problem = await page.evaluate(async () => (await fetch("/ipc/fetch_minecraft_versions", { method: "POST", body: "{}" })).json());
  await dialog.getByRole("alert").getByText(formatted(problem), { exact: true }).waitFor({ timeout });
  await shot("2-error");
  await dialog.getByRole("button", { name: "Закрыть" }).click();

  // Java 17 from this machine, registered as a person does in the Java settings.
  const added = await page.evaluate(async () => {
    const call = async (name, args) =>
      (await fetch(`/ipc/${name}`, { method: "POST", body: JSON.stringify(args) })).json();
    const found = (await call("scan_system_java", {})).find((j) => j.major_version === 17);
    return found ? call("add_custom_java", { path: found.path }) : null;
  });
  if (!added) throw new Error("no Java 17 found on this machine");

  // The form: the version list comes from the fixture. NeoForge, chosen at
  // first, has no list there: its error shows and every version stays on offer.
  pointAt(home, services.endpoints);
  await page.getByRole("button", { name: "Новая сборка" }).click();
  const version = dialog.locator("#create-version");
  const offered = async () => (await version.locator("option").evaluateAll((all) => all.map((o) => o.value))).filter(Boolean).join(",");
  const neoforge = await page.evaluate(async () =>
    (await fetch("/ipc/get_loader_supported_mc_versions", { method: "POST", body: '{"loader":"neoforge"}' })).json(),
  );
  await dialog.getByRole("alert").getByText(formatted(neoforge), { exact: true }).waitFor({ timeout });
  await version.locator(`option[value="${olderVersion}"]`).waitFor({ state: "attached", timeout });
  await dialog.getByRole("button", { name: "Создать" }).click();
  await dialog.getByText("Укажите версию Minecraft").waitFor({ timeout });

  // Fabric limits the versions to its own and offers its loader versions, the newest first.
  await dialog.getByRole("radio", { name: "Fabric", exact: true }).click();
  await version.locator(`option[value="${olderVersion}"]`).waitFor({ state: "detached", timeout });
  if ((await offered()) !== gameVersion) throw new Error(`Fabric offers ${await offered()}`);
  await version.selectOption(gameVersion);
  const loaderVersion = dialog.locator("#create-loader-version");
  await loaderVersion.locator("option", { hasText: `Последняя (${fabricVersions[0]})` }).waitFor({ state: "attached", timeout });
  const loaderOffered = await loaderVersion.locator("option").evaluateAll((all) => all.map((o) => o.value));
  if (loaderOffered.join(",") !== ["", ...fabricVersions].join(",")) throw new Error(`Fabric versions ${loaderOffered}`);
  await dialog.getByLabel("Название").fill("Тестовый мир");
  await shot("3-form-fabric");

  // Vanilla again: every version, no loader version.
  await dialog.getByRole("radio", { name: "Vanilla", exact: true }).click();
  await loaderVersion.waitFor({ state: "detached", timeout });
  if ((await offered()) !== `${gameVersion},${olderVersion}`) throw new Error(`Vanilla offers ${await offered()}`);
  if ((await version.inputValue()) !== gameVersion) throw new Error("the game version was lost on the way back to Vanilla");
  await shot("3-form");
  await dialog.getByRole("button", { name: "Создать" }).click();

  // The installation in the downloads panel.
  const card = page.getByTestId("instance-card").filter({ hasText: "Тестовый мир" });
  await card.waitFor({ timeout });
  await page.getByTestId("downloads-button").click();
  const panel = page.getByTestId("downloads-panel");
  await panel.locator('[data-testid="download-job"], [data-testid="download-row"]').first().waitFor({ timeout });
  await shot("4-installing");

  // Installed: the card reads ready and the details pane shows the instance.
  await card.locator('[data-status="stopped"]').waitFor({ timeout: installTimeout });
  await card.click();
  await page.getByTestId("instance-details").getByText(gameVersion).first().waitFor({ timeout });
  await panel.getByText("Сейчас ничего не загружается.").waitFor({ timeout });
  await shot("5-installed");

  // The play controls of an installed instance, on its card and in the details pane.
  await card.getByRole("button", { name: "Играть: Тестовый мир" }).waitFor({ timeout });
  const detailsPlay = page.getByTestId("instance-details").getByTestId("details-play");
  await detailsPlay.getByText("Играть").waitFor({ timeout });

  // Played as an offline player, then stopped from the page.
  activateOfflinePlayer(home, "Tester", "da6434af-4e4e-5370-a23b-e5b6ed5bd249");
  await detailsPlay.click();
  await card.locator('[data-status="running"]').waitFor({ timeout });
  await detailsPlay.getByText("Остановить").waitFor({ timeout });
  await shot("6-running");
  await detailsPlay.click();
  await card.locator('[data-status="stopped"]').waitFor({ timeout });
  await detailsPlay.getByText("Играть").waitFor({ timeout });
  await shot("7-stopped");

  // English.
  await page.click('[data-screen="settings"]');
  await page.getByRole("tab", { name: "Основные" }).click();
  await page.getByLabel("Язык").selectOption("en");
  await page.getByRole("tab", { name: "General" }).waitFor({ timeout });
  await page.click('[data-screen="home"]');
  await card.getByText("Ready").waitFor({ timeout });
  await page.getByRole("heading", { name: "Instances" }).waitFor({ timeout });
  await shot("8-english");
  console.log("main road test: created, installed and shown an instance, played and stopped it; English texts; one-line errors");
} catch (e) {
  failed = true;
  console.error("main road test failed:", e);
  await page?.screenshot({ path: join(output, "main-road-failure.png") }).catch(() => {});
} finally {
  await context?.close();
  const code = await ended(child);
  if (code !== 0 && code !== null) {
    failed = true;
    console.error(`corvane exited with ${code}`);
  }
  await services.close();
  rmSync(home, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);

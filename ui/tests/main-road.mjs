// SPDX-License-Identifier: MIT
// The main road through the page against `corvane --headless` in a private
// home, with the game's services served by a fixture on 127.0.0.1: see the
// loaders limit the form's versions, create an instance in the form, watch
// its installation in the downloads panel, see it installed with its play
// controls, play it as an offline player and stop it, switch the page to
// English, and see back-end errors in their one-line form in each language.
// A screenshot of each step goes to the test output folder.
//
//   node tests/main-road.mjs [path to corvane] [output folder]
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { fabricVersions, gameVersion, olderVersion, startGameServices } from "./game-services.mjs";
import { browserTest, installTimeout, pointAt, quote, registerSystemJava, sql, timeout } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));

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

// A back-end error as the page shows it, "title. hint" in the page's
// language from its dictionaries (the back end sends Russian texts whatever
// the page's language). The codes this road meets:
const pageTexts = {
  ru: { API_ERROR: "Ошибка API. Сервис может быть временно недоступен. Попробуйте позже" },
  en: { API_ERROR: "A service did not answer as expected. It may be down for a while. Try again later" },
};
function formatted(problem, language = "ru") {
  const text = pageTexts[language][problem.code];
  if (!text) throw new Error(`no page text for ${JSON.stringify(problem)}`);
  return text;
}

const services = await startGameServices();
await browserTest("main-road", binary, output, async ({ home, start, page, shot, cleanup }) => {
  cleanup(() => services.close());
  const url = await start().address;
  pointAt(home, services.endpoints);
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
  await registerSystemJava(url);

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
  await card.locator('[data-status="ready"]').waitFor({ timeout: installTimeout });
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
  await card.locator('[data-status="ready"]').waitFor({ timeout });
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

  // A back-end error in English: the back end sends it in Russian, the page
  // reads its code in its own language (NeoForge, the form's first loader,
  // still has no list at the fixture).
  await page.getByRole("button", { name: "New instance" }).click();
  const englishDialog = page.getByRole("dialog", { name: "New instance" });
  const english = await page.evaluate(async () =>
    (await fetch("/ipc/get_loader_supported_mc_versions", { method: "POST", body: '{"loader":"neoforge"}' })).json(),
  );
  if (!/[А-Яа-я]/.test(english.message)) throw new Error(`the back end's error is not in Russian: ${english.message}`);
  await englishDialog.getByRole("alert").getByText(formatted(english, "en"), { exact: true }).waitFor({ timeout });
  await shot("9-english-error");
  await englishDialog.getByRole("button", { name: "Close" }).click();
  return "created, installed and shown an instance, played and stopped it; English texts; one-line errors in both languages";
});

// SPDX-License-Identifier: MIT
// The mod browser of an instance's mods tab, against `corvane --headless`
// and the catalogue fixture (two and a bit pages of mods on Modrinth and on
// CurseForge):
//   - it opens with the instance's game version and loader as filters and
//     shows the first page;
//   - a query and the category, loader and sort filters narrow the hits, on
//     Modrinth and on CurseForge; a search that finds nothing says so, one
//     that fails shows its error;
//   - scrolling to the end fetches and shows the following pages;
//   - a project page, of either catalogue, shows the description, the
//     gallery, the versions with their release notes and the dependencies,
//     opens a dependency's page, and offers no install yet;
//   - the browser reads in English when that is the page's language.
// A screenshot of each step goes to the test output folder.
//
//   node tests/mods.mjs [path to corvane] [output folder]
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brokenQuery, gameVersion, library, mods, pageSize, startCatalogueServices } from "./catalogue-services.mjs";
import { browserTest, call, parts, pointAt, timeout } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));

// The program reads the CurseForge key from its environment; the fixture
// only checks that one is sent.
process.env.CURSEFORGE_API_KEY = "fixture-key";
const services = await startCatalogueServices();

// What the instance's filters (its version, Fabric) let through.
const fitting = mods.filter((m) => m.gameVersions.includes(gameVersion) && m.loaders.includes("fabric"));

await browserTest("mods", binary, output, async ({ home, start, page, shot, cleanup }) => {
  cleanup(() => services.close());
  const url = await start().address;
  pointAt(home, services.endpoints);
  const instance = "Моды Fabric";
  await call(url, "create_instance", {
    req: { name: instance, game_type: "minecraft", version: gameVersion, loader: "fabric", loader_version: "0.16.0", instance_type: "client" },
  });
  const { part, finish } = parts("mods", page, shot, url);

  const browser = page.getByRole("dialog");
  const hits = browser.getByTestId("mod-hit");
  const total = browser.getByTestId("mod-total");
  const filter = (name) => browser.getByRole("combobox", { name });
  const search = browser.getByRole("textbox", { name: "Поиск модов" });
  const titles = async () => (await hits.locator(".font-medium").allTextContents()).map((t) => t.trim());
  const searches = (source) => services.requests.filter((r) => r.url.pathname.endsWith(source === "modrinth" ? "/v2/search" : "/mods/search"));
  const openBrowser = async () => {
    await page.goto(url, { timeout });
    await page.getByTestId("instance-card").filter({ hasText: instance }).click();
    await page.getByTestId("instance-details").getByRole("tab", { name: "Моды" }).click();
    await page.getByRole("button", { name: "Найти моды" }).click();
    await browser.waitFor({ timeout });
  };
  // Waits until the shown hits are exactly `expected` in order (the first of them, for a longer list).
  const showing = async (expected, what) => {
    const deadline = Date.now() + timeout;
    let seen = [];
    while (Date.now() < deadline) {
      seen = await titles();
      if (seen.length > 0 && expected.slice(0, seen.length).every((t, i) => t === seen[i]) && seen.length >= Math.min(expected.length, 5)) return;
      await page.waitForTimeout(100);
    }
    throw new Error(`${what}: showing ${JSON.stringify(seen)}, expected ${JSON.stringify(expected.slice(0, 8))}…`);
  };

  await part("search and filter", async () => {
    await openBrowser();
    if ((await filter("Версия игры").inputValue()) !== gameVersion) throw new Error("the version filter is not the instance's");
    if ((await filter("Загрузчик").inputValue()) !== "fabric") throw new Error("the loader filter is not the instance's");
    await total.getByText(`Найдено ${fitting.length} модов`).waitFor({ timeout });
    await showing(fitting.map((m) => m.title), "first page");
    await shot("first-page");

    await search.fill("gear");
    const gears = fitting.filter((m) => m.slug.startsWith("gear"));
    await total.getByText(`Найдено ${gears.length} модов`).waitFor({ timeout });
    await showing(gears.map((m) => m.title), "query");

    await search.fill("no such mod");
    await browser.getByText("Ничего не найдено. Измените запрос или фильтры.").waitFor({ timeout });
    // A failed search shows its error in one line and no hits.
    await search.fill(brokenQuery);
    await browser.locator('[data-testid="mod-search-error"][data-error-code="API_ERROR"]').waitFor({ timeout });
    if ((await hits.count()) !== 0) throw new Error("hits are shown beside the failure");
    await shot("failed");

    await search.fill("");
    await filter("Категория").selectOption("optimization");
    await filter("Сортировка").selectOption("follows");
    const swift = fitting.filter((m) => m.category === "optimization").sort((a, b) => b.follows - a.follows);
    await showing(swift.map((m) => m.title), "category sorted by followers");
    const last = searches("modrinth").at(-1).url.searchParams;
    if (!last.get("facets").includes("categories:optimization") || last.get("index") !== "follows") {
      throw new Error(`the category and sort did not reach Modrinth: ${last}`);
    }
    await shot("filtered");

    // CurseForge has no categories: its filter is off, the others apply.
    await browser.getByRole("radio", { name: "CurseForge" }).click();
    await filter("Загрузчик").selectOption("forge");
    // CurseForge has no order by followers: it sorts those by popularity.
    const forge = mods.filter((m) => m.gameVersions.includes(gameVersion) && m.loaders.includes("forge")).sort((a, b) => b.downloads - a.downloads);
    await showing(forge.map((m) => m.title), "CurseForge, Forge");
    if (!(await filter("Категория").isDisabled())) throw new Error("the category filter is on for CurseForge");
    const cf = searches("curseforge").at(-1).url.searchParams;
    if (cf.get("modLoaderType") !== "1" || cf.get("gameVersion") !== gameVersion) throw new Error(`CurseForge was asked ${cf}`);
    await hits.first().getByText("автор: cf-author").waitFor({ timeout });
    await shot("curseforge");
  });

  await part("page through", async () => {
    await openBrowser();
    await showing(fitting.map((m) => m.title), "first page");
    const before = searches("modrinth").length;
    const list = browser.getByTestId("mod-results");
    // Each scroll to the end brings the next page, until every hit is listed.
    const lastTitle = fitting.at(-1).title;
    for (let i = 0; i < 5 && !(await hits.filter({ hasText: lastTitle }).count()); i++) {
      await list.evaluate((element) => element.scrollTo(0, element.scrollHeight));
      await page.waitForTimeout(300);
    }
    await hits.filter({ hasText: lastTitle }).waitFor({ timeout });
    const offsets = searches("modrinth").slice(before).map((r) => Number(r.url.searchParams.get("offset")));
    if (!offsets.includes(pageSize)) throw new Error(`no second page was fetched (offsets ${offsets})`);
    // Only the rows in view are drawn, not the whole list.
    const drawn = await hits.count();
    if (drawn >= fitting.length) throw new Error(`all ${drawn} rows are drawn`);
    await shot("last-page");
  });

  await part("project page", async () => {
    await openBrowser();
    const first = fitting[0];
    await hits.filter({ hasText: first.title }).click();
    const project = browser.getByTestId("mod-project");
    await project.getByRole("heading", { name: first.title }).waitFor({ timeout });
    await project.getByTestId("mod-description").getByText(first.description).waitFor({ timeout });
    const install = project.getByRole("button", { name: "Установить" });
    if (!(await install.isDisabled())) throw new Error("the install button is on before mod installation exists");
    await shot("project");

    await project.getByRole("tab", { name: "Галерея" }).click();
    const thumbs = project.getByTestId("gallery-thumb");
    await thumbs.nth(1).waitFor({ timeout });
    await thumbs.first().click();
    await project.getByTestId("gallery-large").waitFor({ timeout });
    await project.getByText(`What ${first.title} looks like, 1`).waitFor({ timeout });
    await shot("gallery");

    await project.getByRole("tab", { name: "Версии" }).click();
    await project.getByTestId("mod-version").nth(2).waitFor({ timeout });
    await project.getByText("Changes of 3.0.0: fixes and polish.").waitFor({ timeout });

    await project.getByRole("tab", { name: "Зависимости" }).click();
    const dependency = project.getByTestId("mod-dependency").filter({ hasText: library.title });
    await dependency.getByText("Обязательная").waitFor({ timeout });
    await shot("dependencies");
    await dependency.click();
    await project.getByRole("heading", { name: library.title }).waitFor({ timeout });
    // Another project starts on its description.
    await project.getByTestId("mod-description").getByText(library.description).waitFor({ timeout });
    await project.getByRole("tab", { name: "Зависимости" }).click();
    await project.getByText("Проекту не нужны другие моды.").waitFor({ timeout });

    await project.getByRole("button", { name: "К результатам" }).click();
    await showing(fitting.map((m) => m.title), "back to the results");

    // A CurseForge mod is named by its number; its release notes come as HTML.
    await browser.getByRole("radio", { name: "CurseForge" }).click();
    await hits.first().getByText("автор: cf-author").waitFor({ timeout });
    await hits.filter({ hasText: first.title }).click();
    await project.getByTestId("mod-description").getByText(first.description).waitFor({ timeout });
    await project.getByRole("tab", { name: "Версии" }).click();
    const notes = project.getByTestId("mod-version").first();
    await notes.getByText(/^Release notes of file \d+\.$/).waitFor({ timeout });
    await project.getByRole("tab", { name: "Зависимости" }).click();
    await project.getByTestId("mod-dependency").filter({ hasText: library.title }).getByText("Обязательная").waitFor({ timeout });
    await shot("curseforge-project");
  });

  await part("english", async () => {
    const settings = await call(url, "get_settings");
    await call(url, "save_settings", { settings: { ...settings, language: "en" } });
    await page.reload({ timeout });
    await page.getByTestId("instance-card").filter({ hasText: instance }).click();
    await page.getByTestId("instance-details").getByRole("tab", { name: "Mods" }).click();
    await page.getByRole("button", { name: "Find mods" }).click();
    await browser.getByText(`${fitting.length} mods found`).waitFor({ timeout });
    await browser.getByRole("combobox", { name: "Sort by" }).waitFor({ timeout });
    await hits.first().click();
    await browser.getByText("Installing mods into an instance comes in a later version").waitFor({ timeout });
    await shot("english");
  });

  finish();
  return `searched, filtered, paged and opened projects on ${services.requests.length} catalogue requests`;
});

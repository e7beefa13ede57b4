// SPDX-License-Identifier: MIT
// Instances on the page against `corvane --headless` and the game's services
// fixture, each part on its own instance (a failed part does not stop the
// others; the test fails when any did):
//   - cancelling an install asks first, then says what it removed;
//   - the memory the creation form shows is the memory created;
//   - an install that fails at once (a vanilla server of a version without
//     a server jar) ends in its error, not "installing";
//   - Play on an instance in error that fails to start leaves it in error;
//   - a game that crashes shows the same status before and after a reload;
//   - the details pane edits the instance, and the card's menu copies and deletes it.
// A screenshot of each part goes to the test output folder.
//
//   node tests/instances.mjs [path to corvane] [output folder]
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gameVersion, startGameServices } from "./game-services.mjs";
import { browserTest, call, fillVanillaForm, installTimeout, openEmptyLibrary, parts, quote, sql, timeout } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));

// The client jar comes slowly enough (about 17 s) to cancel its install.
const services = await startGameServices({ chunkDelayMs: 1_000 });

await browserTest("instances", binary, output, async (test) => {
  const { home, page, shot, cleanup } = test;
  cleanup(() => services.close());
  const url = await openEmptyLibrary(test, services.endpoints);

  const card = (name) => page.getByTestId("instance-card").filter({ hasText: name });
  const details = page.getByTestId("instance-details");
  const byName = async (name) => (await call(url, "list_instances")).find((i) => i.name === name);
  const dialog = page.getByRole("dialog", { name: "Новая сборка" });

  // The form filled for a vanilla instance of the fixture's version.
  const fillForm = (name, options) => fillVanillaForm(page, gameVersion, name, options);
  const create = async (name, options) => {
    await fillForm(name, options);
    await dialog.getByRole("button", { name: "Создать" }).click();
    await card(name).waitFor({ timeout });
  };

  const { part, finish } = parts("instances", page, shot, url);

  await part("cancel install", async () => {
    await create("Отменяемая");
    await card("Отменяемая").click();
    const cancel = details.getByRole("button", { name: "Отменить установку" });
    await cancel.click();
    const ask = page.getByRole("dialog", { name: "Отменить установку «Отменяемая»?" });
    await ask.waitFor({ timeout: 5_000 });
    const folder = (await byName("Отменяемая")).dir;
    await ask.getByText(folder).waitFor({ timeout });
    await shot("cancel-asked");
    // Kept: the install goes on.
    await ask.getByRole("button", { name: "Продолжить установку" }).click();
    await ask.waitFor({ state: "detached", timeout });
    if (!(await byName("Отменяемая"))) throw new Error("keeping the install removed the instance");
    await card("Отменяемая").locator('[data-status="installing"]').waitFor({ timeout });
    // Cancelled: the instance goes, and the page says with which folder.
    await cancel.click();
    await ask.getByRole("button", { name: "Отменить и удалить" }).click();
    await card("Отменяемая").waitFor({ state: "detached", timeout });
    const notice = page.getByRole("status").filter({ hasText: "Установка «Отменяемая» отменена" });
    await notice.getByText(`Сборка удалена вместе с папкой ${folder}.`).waitFor({ timeout });
    await shot("cancel-removed");
    if (await byName("Отменяемая")) throw new Error("the cancelled instance is still listed");
  });

  await part("memory shown is created", async () => {
    const settings = await call(url, "get_settings");
    await call(url, "save_settings", { settings: { ...settings, default_memory_min: 1024, default_memory_max: 3072 } });
    await fillForm("Память");
    const slider = dialog.getByLabel(/^Память для игры: \d+ МБ$/);
    const shown = Number((await slider.inputValue()).trim());
    await dialog.getByText(`Память для игры: ${shown} МБ`).waitFor({ timeout });
    if (shown !== 3072) throw new Error(`the form shows ${shown} MB, not the settings' 3072`);
    await dialog.getByRole("button", { name: "Создать" }).click();
    await card("Память").waitFor({ timeout });
    const created = await byName("Память");
    if (created.memory_max !== shown) throw new Error(`the form showed ${shown} MB, the instance got ${created.memory_max}`);
    // Installed before the next install of the same version starts: two at
    // once download the same shared game jar, and the back end fails one.
    await card("Память").locator('[data-status="ready"]').waitFor({ timeout: installTimeout });
  });

  await part("fast failing install", async () => {
    await create("Без сервера", { server: true });
    await card("Без сервера").click();
    await card("Без сервера").locator('[data-status="error"]').waitFor({ timeout });
    await details.getByTestId("install-error").waitFor({ timeout });
    if (await details.getByRole("button", { name: "Отменить установку" }).isVisible()) {
      throw new Error("a failed install still offers to cancel it");
    }
    await shot("fast-failure");
    if ((await byName("Без сервера")).status !== "error") throw new Error("the back end does not say error");
  });

  await part("play on an instance in error", async () => {
    // The server of the part before: its start fails, the back end keeps "error".
    await page.goto(url, { timeout });
    await card("Без сервера").locator('[data-status="error"]').waitFor({ timeout });
    await card("Без сервера").getByRole("button", { name: "Играть: Без сервера" }).click();
    await page.getByTestId("instances-error").waitFor({ timeout });
    await page.waitForTimeout(1_000);
    const stored = (await byName("Без сервера")).status;
    const status = await card("Без сервера").locator("[data-status]").getAttribute("data-status");
    if (stored !== "error" || status !== "error") throw new Error(`the back end says ${stored}, the card ${status}`);
    await shot("play-error");
  });

  await part("crash", async () => {
    await create("Вылет");
    await card("Вылет").locator('[data-status="ready"]').waitFor({ timeout: installTimeout });
    await card("Вылет").getByRole("button", { name: "Играть: Вылет" }).click();
    await card("Вылет").locator('[data-status="running"]').waitFor({ timeout });
    const { id } = await byName("Вылет");
    const pid = Number(sql(home, `SELECT pid FROM instances WHERE id = ${quote(id)};`).trim());
    process.kill(pid, "SIGKILL");
    await card("Вылет").locator('[data-status]:not([data-status="running"])').waitFor({ timeout });
    const before = (await card("Вылет").locator("[data-status]").innerText()).trim();
    await page.reload({ timeout });
    await card("Вылет").waitFor({ timeout });
    const after = (await card("Вылет").locator("[data-status]").innerText()).trim();
    if (before !== after || after !== "Ошибка") throw new Error(`after the crash "${before}", after a reload "${after}"`);
  });

  await part("edit, copy and delete", async () => {
    await card("Память").dblclick();
    const form = details.getByTestId("instance-settings");
    await form.waitFor({ timeout });
    await form.getByLabel("Название", { exact: true }).fill("Изменённая");
    await form.getByLabel("Максимум памяти, МБ").fill("4096");
    await form.getByLabel("Аргументы Java").fill("-XX:+UseG1GC");
    await form.getByLabel("Аргументы игры").fill("--demo");
    await form.getByLabel("Перед запуском").fill("echo before");
    await form.getByLabel("Заметки").fill("с друзьями");
    await form.getByLabel("Группа").selectOption({ label: "Новая группа…" });
    await form.getByLabel("Название группы").fill("Друзья");
    await form.getByRole("button", { name: "Создать" }).click();
    await form.getByRole("button", { name: "Сохранить" }).click();
    await form.getByRole("status").getByText("Сохранено").waitFor({ timeout });
    await card("Изменённая").waitFor({ timeout });
    await shot("edited");
    const edited = await byName("Изменённая");
    const hooks = JSON.parse(edited.launch_hooks ?? "{}");
    const wanted = { memory_max: 4096, java_args: "-XX:+UseG1GC", game_args: "--demo", notes: "с друзьями" };
    for (const [key, value] of Object.entries(wanted)) {
      if (edited[key] !== value) throw new Error(`${key} is ${edited[key]}, not ${value}`);
    }
    if (hooks.pre_launch !== "echo before") throw new Error(`hooks ${edited.launch_hooks}`);
    const groups = await call(url, "list_instance_groups");
    if (!groups.some((g) => g.name === "Друзья" && g.instance_ids.includes(edited.id))) throw new Error("not in the group");

    // The card's menu: copy under a new name, then delete the copy.
    await card("Изменённая").click({ button: "right" });
    const menu = page.getByRole("menu");
    for (const item of ["Играть", "Остановить", "Открыть папку", "Копировать", "Удалить"]) {
      await menu.getByRole("menuitem", { name: item, exact: true }).waitFor({ timeout });
    }
    await shot("menu");
    await menu.getByRole("menuitem", { name: "Копировать" }).click();
    const copy = page.getByRole("dialog", { name: "Копия сборки «Изменённая»" });
    await copy.getByRole("textbox").fill("Копия");
    await copy.getByRole("button", { name: "Копировать" }).click();
    await card("Копия").waitFor({ timeout });
    const copied = await byName("Копия");
    if (copied.memory_max !== 4096) throw new Error("the copy lost the memory setting");
    await card("Копия").click({ button: "right" });
    await menu.getByRole("menuitem", { name: "Удалить" }).click();
    const confirm = page.getByRole("dialog", { name: "Удалить сборку «Копия»?" });
    await confirm.getByText(copied.dir).waitFor({ timeout });
    await confirm.getByRole("button", { name: "Удалить" }).click();
    await card("Копия").waitFor({ state: "detached", timeout });
    if (await byName("Копия")) throw new Error("the deleted copy is still listed");
  });

  finish();
  return "cancel asks and reports, the form's memory is created, fast failures and crashes show as errors, edit/copy/delete work";
});

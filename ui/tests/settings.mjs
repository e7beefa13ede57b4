// SPDX-License-Identifier: MIT
// Accounts and Java runtimes on the page, against `corvane --headless` with
// the game's services fixture (its Ely.by server takes one account with a
// two-factor code; its Java download service has nothing):
//   - Settings → Account adds offline players, makes one active (there and
//     in the sidebar's switcher), removes one, shows a failed Microsoft
//     sign-in and signs in with Ely.by after asking for the code;
//   - an install whose Java step fails leads to Settings → Game, which lists
//     the runtimes found here, tests one, registers it, makes it active, and
//     shows a failed download.
// Screenshots of the screens go to the test output folder.
//
//   node tests/settings.mjs [path to corvane] [output folder]
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { elyAccount, gameVersion, startGameServices } from "./game-services.mjs";
import { browserTest, call, fillVanillaForm, installTimeout, parts, pointAt, timeout } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));

const services = await startGameServices();

await browserTest("settings", binary, output, async ({ home, start, page, shot, cleanup }) => {
  cleanup(() => services.close());
  const url = await start().address;
  pointAt(home, services.endpoints);
  await page.goto(url, { timeout });
  await page.getByRole("heading", { name: "Сборки" }).waitFor({ timeout });
  const { part, finish } = parts("settings", page, shot, url);
  const accounts = page.getByTestId("account-settings");
  const row = (name) => accounts.getByTestId("account-row").filter({ hasText: name });
  const active = async () => (await call(url, "list_accounts")).find((a) => a.is_active)?.username;
  const switcher = page.getByTestId("account-switcher");

  await part("accounts", async () => {
    await page.click('[data-screen="settings"]');
    await page.getByRole("tab", { name: "Аккаунт" }).click();
    await accounts.waitFor({ timeout });
    for (const name of ["Tester", "Second"]) {
      await accounts.getByLabel("Имя игрока").fill(name);
      await accounts.getByRole("button", { name: "Добавить" }).click();
      await row(name).waitFor({ timeout });
    }
    await row("Second").and(page.locator('[data-active="true"]')).waitFor({ timeout });
    await switcher.getByText("Second").waitFor({ timeout });

    // The sidebar switches back; the settings list follows.
    await switcher.click();
    await page.getByRole("menuitem", { name: /Tester/ }).click();
    await switcher.getByText("Tester").waitFor({ timeout });
    await row("Tester").and(page.locator('[data-active="true"]')).waitFor({ timeout });
    if ((await active()) !== "Tester") throw new Error(`the back end's active account is ${await active()}`);

    // Made active from the list, then removed.
    await row("Second").getByRole("button", { name: "Использовать" }).click();
    await switcher.getByText("Second").waitFor({ timeout });
    await row("Second").getByRole("button", { name: "Удалить" }).click();
    await row("Second").waitFor({ state: "detached", timeout });
    if ((await call(url, "list_accounts")).some((a) => a.username === "Second")) throw new Error("Second was not removed");

    // Microsoft: this build has no client id, and the page says why it failed.
    await accounts.getByRole("button", { name: "Войти через Microsoft" }).click();
    await accounts.getByTestId("microsoft-error").waitFor({ timeout });

    // Ely.by asks for the two-factor code, then signs in.
    await accounts.getByLabel("Логин или почта").fill(elyAccount.username);
    await accounts.getByLabel("Пароль").fill(elyAccount.password);
    await accounts.getByRole("button", { name: "Войти через Ely.by" }).click();
    await accounts.getByLabel("Код подтверждения").fill(elyAccount.code);
    await accounts.getByRole("button", { name: "Войти через Ely.by" }).click();
    await row(elyAccount.name).and(page.locator('[data-active="true"]')).getByText("Ely.by").waitFor({ timeout });
    await switcher.getByText(elyAccount.name).waitFor({ timeout });
    await shot("accounts");
    if ((await active()) !== elyAccount.name) throw new Error(`the active account is ${await active()}`);
  });

  await part("java", async () => {
    // No runtime is registered and the fixture offers none to download: the
    // install fails at its Java step and says where to pick one.
    await page.click('[data-screen="home"]');
    const dialog = await fillVanillaForm(page, gameVersion, "Без Java");
    await dialog.getByRole("button", { name: "Создать" }).click();
    const card = page.getByTestId("instance-card").filter({ hasText: "Без Java" });
    await card.locator('[data-status="error"]').waitFor({ timeout: installTimeout });
    await card.click();
    const failure = page.getByTestId("install-error");
    await failure.getByText("Ошибка установки: Java не установлена. Выберите среду Java в Настройках → Игра").waitFor({ timeout });
    await shot("java-failed-install");
    await failure.getByRole("button", { name: "Выбрать Java в настройках" }).click();

    const java = page.getByTestId("java-settings");
    await java.waitFor({ timeout });
    const found = java.getByTestId("java-detected").filter({ hasText: "Java 17" }).first();
    await found.waitFor({ timeout });
    const path = await found.getAttribute("data-path");
    await found.getByRole("button", { name: "Проверить" }).click();
    await found.getByTestId("java-test").getByText(`подходит для Minecraft ${gameVersion}`).waitFor({ timeout });
    await found.getByRole("button", { name: "Добавить" }).click();
    const added = java.getByTestId("java-installed").and(page.locator(`[data-path="${path}"]`));
    await added.getByText("добавлена").waitFor({ timeout });
    await added.getByRole("button", { name: "Использовать" }).click();
    await added.getByText("используется").waitFor({ timeout });
    const chosen = (await call(url, "get_java_for_version", { majorVersion: 17 })).find((j) => j.is_active);
    if (chosen?.path !== path) throw new Error(`the active Java 17 is ${chosen?.path}`);

    // A download the fixture cannot serve fails with its reason.
    await java.getByLabel("Версия Java").selectOption("21");
    await java.getByRole("button", { name: "Загрузить" }).click();
    await java.getByTestId("java-error").waitFor({ timeout });
    await shot("java");
  });

  finish();
  return "accounts added, switched, removed and signed in; a failed Java step leads to the runtimes, which are tested, added and chosen";
});

// SPDX-License-Identifier: MIT
// The page when the back end goes away: `corvane --headless` on a fixed port
// is killed, and the page must say so; a new run on the same port (which has
// a new token, handed to the browser as the page's cookie, as loading its new
// address would) must bring the page back by itself, with what changed
// meanwhile, and its events must flow again.
//
//   node tests/connection.mjs [path to corvane] [output folder]
import { createServer } from "node:net";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { browserTest, call, timeout } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolve(process.argv[2] ?? join(here, "../../build/src/corvane"));
const output = resolve(process.argv[3] ?? join(here, "../test-results"));

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

const client = (name) => ({ req: { name, game_type: "minecraft", version: "1.20.1", loader: "vanilla", instance_type: "client" } });

await browserTest("connection", binary, output, async ({ start, context, page, shot }) => {
  const port = await freePort();
  const first = start({ port });
  const url = await first.address;
  await page.goto(url, { timeout });
  await page.getByText("Сборок пока нет").waitFor({ timeout });

  // Gone: the page says so.
  first.expectKilled = true;
  first.child.kill("SIGKILL");
  await first.exited;
  const banner = page.getByTestId("connection-banner");
  await banner.getByText("Corvane не отвечает").waitFor({ timeout });
  await shot("1-gone");

  // Back on the same port, with a new token: the page is refused until it has it.
  const second = start({ port });
  const secondUrl = await second.address;
  await banner.getByText("Corvane не принимает эту страницу").waitFor({ timeout });
  await shot("2-refused");
  // Made while the page could hear nothing.
  await call(secondUrl, "create_instance", client("Пока не было связи"));
  const token = new URL(secondUrl).searchParams.get("token");
  await context.addCookies([{ name: "corvane_token", value: token, url: new URL(secondUrl).origin, httpOnly: true, sameSite: "Strict" }]);

  // The page recovers by itself, with the list read anew.
  await banner.waitFor({ state: "detached", timeout });
  await page.getByTestId("instance-card").filter({ hasText: "Пока не было связи" }).waitFor({ timeout });
  // And its events flow again: an instance made now shows without a read.
  await call(secondUrl, "create_instance", client("После возвращения"));
  await page.getByTestId("instance-card").filter({ hasText: "После возвращения" }).waitFor({ timeout });
  await shot("3-back");
  return "the page said the back end was gone, was refused by the new run, and came back with its state read anew";
});

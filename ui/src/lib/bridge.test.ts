// SPDX-License-Identifier: MIT
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke, listen, windowAction, type Unlisten } from "./bridge";

const fetch = vi.fn();

// One stream for the whole page: the module opens it on the first listen.
class FakeEventSource {
  static last: FakeEventSource | null = null;
  listeners = new Map<string, Set<(message: { data: string }) => void>>();
  constructor(readonly url: string) {
    FakeEventSource.last = this;
  }
  addEventListener(name: string, handler: (message: { data: string }) => void) {
    if (!this.listeners.has(name)) this.listeners.set(name, new Set());
    this.listeners.get(name)!.add(handler);
  }
  removeEventListener(name: string, handler: (message: { data: string }) => void) {
    this.listeners.get(name)?.delete(handler);
  }
  send(name: string, data: string) {
    for (const handler of this.listeners.get(name) ?? []) handler({ data });
  }
}

beforeEach(() => {
  fetch.mockReset();
  vi.stubGlobal("fetch", fetch);
  vi.stubGlobal("EventSource", FakeEventSource);
});
afterEach(() => vi.unstubAllGlobals());

const answer = (status: number, body: string) => fetch.mockResolvedValueOnce(new Response(body, { status }));

describe("commands", () => {
  it("posts the arguments to the command's path, and an empty object when there are none", async () => {
    answer(200, '{"id":"a"}');
    await invoke("get_instance", { id: "a" });
    answer(200, "[]");
    await invoke("list_instances");
    answer(200, "null");
    await windowAction("toggle_maximize");
    expect(fetch.mock.calls.map(([path, init]) => [path, init.method, init.body])).toEqual([
      ["/ipc/get_instance", "POST", '{"id":"a"}'],
      ["/ipc/list_instances", "POST", "{}"],
      ["/ipc/plugin%3Awindow%7Ctoggle_maximize", "POST", "{}"],
    ]);
  });

  it.each([
    [200, '{"id":"a"}', { id: "a" }],
    [200, "", null],
  ])("an answer %d %j resolves to %j", async (status, body, value) => {
    answer(status, body);
    await expect(invoke("get_instance", { id: "a" })).resolves.toEqual(value);
  });

  it.each([
    [400, '{"code":"NOT_FOUND","message":"Нет сборки"}', { code: "NOT_FOUND", message: "Нет сборки" }],
    [400, '"Command x not found"', "Command x not found"],
    [403, "Forbidden", "Forbidden"],
  ])("a failure %d %j rejects with %j", async (status, body, value) => {
    answer(status, body);
    await expect(invoke("get_instance", { id: "a" })).rejects.toEqual(value);
  });

  it("a request that never reached the back end rejects with its text", async () => {
    fetch.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await expect(invoke("list_instances")).rejects.toBe("TypeError: Failed to fetch");
  });
});

describe("events", () => {
  it("hands each payload to its listeners until they leave, and skips a payload that is not JSON", () => {
    const seen: unknown[] = [];
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const unlisten = listen("instance-removed", (p) => seen.push(p));
    const stream = FakeEventSource.last!;
    expect(stream.url).toBe("/events");
    stream.send("instance-removed", '{"id":"a"}');
    stream.send("instance-removed", "{broken");
    unlisten();
    stream.send("instance-removed", '{"id":"b"}');
    expect(seen).toEqual([{ id: "a" }]);
    expect(error).toHaveBeenCalledOnce();
    error.mockRestore();
  });

  it("listens to a keyed event under its prefix followed by the id", () => {
    // No keyed event is declared yet, so the typed overload has no name to take.
    const listenKeyed = listen as unknown as (prefix: string, id: string, cb: (p: unknown) => void) => Unlisten;
    const seen: unknown[] = [];
    listenKeyed("server-log:", "i1", (p) => seen.push(p));
    const stream = FakeEventSource.last!;
    stream.send("server-log:i2", '"other"');
    stream.send("server-log:i1", '"line"');
    expect(seen).toEqual(["line"]);
  });
});

// SPDX-License-Identifier: MIT
import { describe, expect, it } from "vitest";
import { buildRequest, initialForm, memoryStep, withMemoryMax, withMemoryMin } from "./createForm";

const form = { ...initialForm, name: "  Мир  ", version: "1.20.1" };

describe("creation request", () => {
  it("a client created without touching memory sends no memory field", () => {
    expect(buildRequest(form, "minecraft")).toEqual({
      name: "Мир",
      game_type: "minecraft",
      version: "1.20.1",
      loader: "vanilla",
      instance_type: "client",
    });
  });

  it("a server sends its minimum only when moved, but always its port", () => {
    const server = { ...form, type: "server" as const, username: "Steve", gameArgs: "--x" };
    expect(buildRequest(server, "minecraft")).toMatchObject({ port: 25565 });
    expect(buildRequest(server, "minecraft")).not.toHaveProperty("memory_min");
    expect(buildRequest(server, "minecraft")).not.toHaveProperty("username");
    const moved = withMemoryMin({ ...server, memoryMin: 512, memoryMax: 2048 }, 1024);
    expect(buildRequest(moved, "minecraft")).toMatchObject({ memory_min: 1024, port: 25565 });
    expect(buildRequest(moved, "minecraft")).not.toHaveProperty("memory_max");
  });

  it("server sliders push each other", () => {
    const server = { ...form, type: "server" as const, memoryMin: 1024, memoryMax: 2048 };
    expect(withMemoryMin(server, 4096)).toMatchObject({ memoryMin: 4096, memoryMax: 4096, minTouched: true, maxTouched: true });
    expect(withMemoryMax(server, 512)).toMatchObject({ memoryMin: 512, memoryMax: 512, minTouched: true, maxTouched: true });
  });

  it.each([
    [8192, 512],
    [16384, 1024],
  ])("memory step on %d MB is %d", (total, step) => {
    expect(memoryStep(total)).toBe(step);
  });
});

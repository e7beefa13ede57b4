// SPDX-License-Identifier: MIT
import { describe, expect, it } from "vitest";
import { formatError, isCancelled } from "./errors";

describe("formatError", () => {
  it.each([
    [{ code: "IO_ERROR", message: "Ошибка диска", recovery_hint: "Проверьте место", details: null }, "Ошибка диска. Проверьте место"],
    [{ code: "IO_ERROR", message: "Ошибка диска", recovery_hint: "", details: "x" }, "Ошибка диска"],
    [{ code: "IO_ERROR", message: "Ошибка диска", recovery_hint: null, details: null }, "Ошибка диска"],
    [{ details: "подробности", code: "X" }, "подробности"],
    [{ code: "X" }, "X"],
    [{ other: 1 }, '{"other":1}'],
    [{}, "Unknown error"],
    ["Command get_settings not found", "Command get_settings not found"],
    [null, "Unknown error"],
    [undefined, "Unknown error"],
  ])("%j", (error, expected) => {
    expect(formatError(error)).toBe(expected);
  });

  it("recognises a cancellation", () => {
    expect(isCancelled({ code: "CANCELLED", message: "Операция отменена", recovery_hint: null, details: null })).toBe(true);
    expect(isCancelled("CANCELLED")).toBe(false);
  });
});

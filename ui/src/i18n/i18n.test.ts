// SPDX-License-Identifier: MIT
import { describe, expect, it } from "vitest";
import { deepMerge, dictionaries, languageDisplayName, localeFor, pluralForm, translate, type TextTree } from "./index";

function shape(tree: TextTree, prefix = ""): string[] {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === "string" ? [prefix + key] : shape(value, `${prefix}${key}.`),
  );
}

describe("dictionaries", () => {
  it("ru and en have the same keys", () => {
    expect(shape(dictionaries.en).sort()).toEqual(shape(dictionaries.ru).sort());
  });
});

describe("plurals", () => {
  const ruText = "{count} сборка|{count} сборки|{count} сборок";
  it.each([
    [1, "1 сборка"],
    [2, "2 сборки"],
    [4, "4 сборки"],
    [5, "5 сборок"],
    [11, "11 сборок"],
    [21, "21 сборка"],
    [22, "22 сборки"],
    [0, "0 сборок"],
    [1.5, "1.5 сборок"], // fractions fall to the last form
  ])("ru %d", (count, expected) => {
    expect(translate({ n: ruText }, "ru", "n", { count })).toBe(expected);
  });

  it.each([
    [1, "1 instance"],
    [0, "0 instances"],
    [2, "2 instances"],
    [5, "5 instances"],
  ])("en %d", (count, expected) => {
    expect(translate({ n: "{count} instance|{count} instances" }, "en", "n", { count })).toBe(expected);
  });

  it("a missing form takes the last one", () => {
    expect(pluralForm("a|b", 5, "ru")).toBe("b");
    expect(pluralForm("only", 3, "ru")).toBe("only");
  });

  it("unknown languages format as en", () => {
    expect(localeFor("xx-unknown-zz")).toBe("en");
    expect(localeFor("ru")).toBe("ru");
  });
});

describe("translate", () => {
  const tree: TextTree = { a: { b: "Привет, {name}! {missing}" } };
  it("fills placeholders and leaves unknown ones", () => {
    expect(translate(tree, "ru", "a.b", { name: "Стив" })).toBe("Привет, Стив! {missing}");
  });
  it("uses the fallback, then the key, for a missing text", () => {
    expect(translate(tree, "ru", "a.c", {}, "запасной")).toBe("запасной");
    expect(translate(tree, "ru", "a.c")).toBe("a.c");
    expect(translate(tree, "ru", "a")).toBe("a");
  });
});

describe("overrides", () => {
  it("merge maps, replace texts and skip reserved keys", () => {
    const base: TextTree = { common: { a: "A", b: "B" }, x: "X" };
    const merged = deepMerge(base, JSON.parse('{"common":{"b":"Б"},"x":"Х","__proto__":{"p":"1"},"_meta":{"displayName":"n"},"constructor":"c"}'));
    expect(merged).toEqual({ common: { a: "A", b: "Б" }, x: "Х" });
    expect(({} as Record<string, unknown>).p).toBeUndefined();
    expect(base).toEqual({ common: { a: "A", b: "B" }, x: "X" });
  });
});

describe("language names", () => {
  it.each([
    ["ru", undefined, "Русский"],
    ["pl", undefined, "Polski"],
    ["tt", undefined, "TT"],
    ["tt", { _meta: { displayName: "Татарча" } }, "Татарча"],
    ["tt", { _meta: { displayName: "x".repeat(60) } }, "x".repeat(50)],
  ])("%s", (code, dictionary, expected) => {
    expect(languageDisplayName(code, dictionary)).toBe(expected);
  });
});

describe("Russian plural forms of the dictionary", () => {
  it.each([
    ["downloads.entries", 1, "1 задача"],
    ["downloads.entries", 3, "3 задачи"],
    ["downloads.entries", 5, "5 задач"],
    ["downloads.filesOf", 21, "1 из 21 файла"],
    ["downloads.filesOf", 112, "1 из 112 файлов"],
    ["instances.count", 24, "24 сборки"],
    ["instances.playtime.minutes", 11, "11 минут"],
    ["instances.playtime.hours", 2, "2 часа"],
  ])("%s with %d", (key, count, expected) => {
    expect(translate(dictionaries.ru, "ru", key, { count, done: 1, total: count })).toBe(expected);
  });
});

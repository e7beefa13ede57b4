// SPDX-License-Identifier: MIT
import { beforeEach, describe, expect, it, vi } from "vitest";
import { answers, invoke, resetBridge } from "../../test/fakeBridge";

vi.mock("../../lib/bridge", () => import("../../test/fakeBridge"));
const { activeAccount, useAccounts } = await import("./store");

const state = () => useAccounts.getState();
const account = (id: string, active = false) => ({
  id,
  account_type: "offline",
  username: id,
  uuid: `uuid-${id}`,
  is_active: active,
  added_at: "2024-01-01T00:00:00Z",
  last_used_at: null,
});

describe("useAccounts", () => {
  let stored: ReturnType<typeof account>[];
  beforeEach(() => {
    resetBridge();
    stored = [account("Steve", true)];
    answers.set("list_accounts", () => structuredClone(stored));
    useAccounts.setState({ accounts: [], loaded: false, error: null, signingIn: null, signInError: null, elyNeedsCode: false });
  });

  it("reads the list again after a change, so the back end says which account is active", async () => {
    answers.set("add_offline_account", ({ username }) => {
      stored = [account("Steve"), account(username as string, true)];
      return stored[1];
    });
    expect(await state().addOffline("  Alex ")).toBe(true);
    expect(invoke.mock.calls[0]).toEqual(["add_offline_account", { username: "Alex" }]);
    expect(activeAccount(state().accounts)?.username).toBe("Alex");
  });

  it("a refused change keeps the back end's error and the list as it is", async () => {
    answers.set("remove_account", () => {
      throw "Аккаунт не найден: x";
    });
    await state().remove("x");
    expect(state().error).toBe("Аккаунт не найден: x");
    expect(state().accounts.map((a) => a.username)).toEqual(["Steve"]);
  });

  it("shows a sign-in as waiting while its command runs, and its failure after", async () => {
    let fail: (text: string) => void = () => {};
    answers.set("microsoft_login_start", () => new Promise((_, reject) => (fail = reject)));
    const signing = state().signInMicrosoft();
    expect(state().signingIn).toBe("microsoft");
    // A second sign-in waits for the first.
    expect(await state().signInElyBy("a", "b", null)).toBe(false);
    fail("Не задан client id Microsoft");
    expect(await signing).toBe(false);
    expect(state().signingIn).toBeNull();
    expect(state().signInError).toEqual({ kind: "microsoft", error: "Не задан client id Microsoft" });
  });

  it("asks for Ely.by's two-factor code, then signs in with it", async () => {
    answers.set("elyby_login", ({ totpCode }) => {
      if (!totpCode) return { status: "needs_two_factor" };
      stored = [account("Steve"), { ...account("Ely", true), account_type: "ely_by" }];
      return { status: "success", account: stored[1] };
    });
    expect(await state().signInElyBy("ely", "pw", null)).toBe(false);
    expect(state().elyNeedsCode).toBe(true);
    expect(await state().signInElyBy("ely", "pw", "123456")).toBe(true);
    expect(state().elyNeedsCode).toBe(false);
    expect(activeAccount(state().accounts)?.account_type).toBe("ely_by");
  });
});

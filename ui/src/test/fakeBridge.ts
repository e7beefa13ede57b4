// SPDX-License-Identifier: MIT
// A stand-in for the bridge in unit tests: commands answer from a table and
// events are fired by hand.
import { vi } from "vitest";

type Handler = (payload: unknown) => void;

export const handlers = new Map<string, Set<Handler>>();
export const answers = new Map<string, (args: Record<string, unknown>) => unknown>();

export const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
  const answer = answers.get(command);
  if (!answer) throw { code: "NOT_FOUND", message: `Command ${command} not found`, recovery_hint: null, details: null };
  return answer(args);
});

export function listen(event: string, callback: Handler) {
  if (!handlers.has(event)) handlers.set(event, new Set());
  handlers.get(event)!.add(callback);
  return () => handlers.get(event)?.delete(callback);
}

export function fire(event: string, payload: unknown) {
  for (const handler of handlers.get(event) ?? []) handler(payload);
}

export function resetBridge() {
  handlers.clear();
  answers.clear();
  invoke.mockClear();
}

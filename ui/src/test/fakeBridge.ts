// SPDX-License-Identifier: MIT
// A stand-in for the bridge in unit tests: commands answer from a table,
// events are fired by hand, and so is the stream's opening.
import { vi } from "vitest";

type Handler = (payload: unknown) => void;

export const handlers = new Map<string, Set<Handler>>();
export const answers = new Map<string, (args: Record<string, unknown>) => unknown>();
const connected = new Set<() => void>();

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

export function onConnected(callback: () => void) {
  connected.add(callback);
  return () => connected.delete(callback);
}

export function fire(event: string, payload: unknown) {
  for (const handler of handlers.get(event) ?? []) handler(payload);
}

// The stream opened again after it was lost.
export function reconnect() {
  for (const callback of [...connected]) callback();
}

export function resetBridge() {
  handlers.clear();
  answers.clear();
  connected.clear();
  invoke.mockClear();
}

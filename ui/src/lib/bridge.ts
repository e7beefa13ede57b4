// SPDX-License-Identifier: MIT
// The page's side of the bridge: commands go as POST /ipc/<command> with the
// JSON arguments, events arrive on one shared Server-Sent-Events stream. The
// bridge's token travels in the HttpOnly cookie it set when the page loaded.
//
// Names, arguments, results and payloads are typed from the back end's own
// declarations (generated/backend.ts), so the page cannot call a command the
// back end does not have, nor call one with arguments it would refuse.
//
// The stream can end: the program closes or restarts, or the bridge drops a
// stream that fell too far behind. Events sent meanwhile are lost, so the
// page reopens the stream and every store that follows the back end's state
// reads it again (onConnected) each time the stream opens.
import { create } from "zustand";
import type { Commands, Events, KeyedEvents } from "../generated/backend";
import type { CommandError } from "./errors";
import type { PendingEvents } from "./pendingEvents";

export type Unlisten = () => void;

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]["args"];
export type CommandResult<K extends CommandName> = Commands[K]["result"];

// The arguments may be left out when none is required; a command that takes
// none refuses any (an empty object type alone would accept every object).
type ArgsParam<K extends CommandName> = [keyof CommandArgs<K>] extends [never]
  ? [args?: Record<string, never>]
  : {} extends CommandArgs<K>
    ? [args?: CommandArgs<K>]
    : [args: CommandArgs<K>];

// "open": events flow. "lost": the bridge does not answer. "refused": it
// answers but no longer knows this page's token (the program restarted).
export type LinkState = "connecting" | "open" | "lost" | "refused";

export const useLink = create<{ state: LinkState }>(() => ({ state: "connecting" }));

const bridgeFailure = (code: "BRIDGE_UNREACHABLE" | "BRIDGE_REFUSED", message: string): CommandError => ({
  code,
  message,
  recovery_hint: null,
  details: null,
});

async function call(path: string, args: object): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(`/ipc/${encodeURIComponent(path)}`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
      credentials: "same-origin",
    });
  } catch (e) {
    // The stream learns of it too, but a call may come first.
    lost();
    throw bridgeFailure("BRIDGE_UNREACHABLE", String(e));
  }
  const text = await response.text();
  if (response.status === 403) {
    lost();
    throw bridgeFailure("BRIDGE_REFUSED", text);
  }
  let value: unknown;
  try {
    value = text === "" ? null : JSON.parse(text);
  } catch {
    value = text;
  }
  if (!response.ok) throw value;
  return value;
}

// Rejects with the back end's failure value: its error object or a text.
export function invoke<K extends CommandName>(command: K, ...[args]: ArgsParam<K>): Promise<CommandResult<K>> {
  return call(command, args ?? {}) as Promise<CommandResult<K>>;
}

// The shell answers its window services itself, outside the command table,
// so they have no generated types. Each acts on the main window and answers null.
export type WindowAction = "show" | "maximize" | "minimize" | "toggle_maximize" | "close";

export const windowAction = (action: WindowAction) => call(`plugin:window|${action}`, {}) as Promise<null>;

// Whether the page runs in the program's own window: in a plain browser tab
// of a headless program there is no window for the buttons to act on.
export async function hasProgramWindow(): Promise<boolean> {
  try {
    const labels = await call("plugin:window|get_all_windows", {});
    return Array.isArray(labels) && labels.length > 0;
  } catch {
    return false;
  }
}

// The shell's file service reaches the program's own folders and files the
// user picked; a file comes as its bytes.
export const readFileBytes = (path: string) => call("plugin:fs|read_file", { path }) as Promise<number[]>;

// The desktop's file chooser: the picked file's path, or null when the user
// closed it. Without a desktop session (a headless program) it fails.
export const pickFile = (options: { title: string; filters: { name: string; extensions: string[] }[] }) =>
  call("plugin:dialog|open", { options }) as Promise<string | null>;

// A generated payload type takes the place of its stand-in.
type AllEvents = Events & Omit<PendingEvents, keyof Events>;
export type EventName = keyof AllEvents;
export type EventPayload<E extends EventName> = AllEvents[E];

type Handler = (payload: unknown) => void;

// Every listener by the full event name; each stream the page opens gets one
// dispatcher per name, so listeners outlive the streams.
const handlers = new Map<string, Set<Handler>>();
const dispatchers = new Map<string, EventListener>();
const connectedCallbacks = new Set<() => void>();

const RETRY_FIRST_MS = 250;
const RETRY_MAX_MS = 3_000;

let source: EventSource | null = null;
let retryTimer: ReturnType<typeof setTimeout> | undefined;
let retryDelay = RETRY_FIRST_MS;

function dispatcher(name: string): EventListener {
  return ((message: MessageEvent<string>) => {
    let payload: unknown;
    try {
      payload = JSON.parse(message.data);
    } catch (e) {
      console.error(`[bridge] Bad payload of ${name}:`, e);
      return;
    }
    for (const handler of [...(handlers.get(name) ?? [])]) {
      try {
        handler(payload);
      } catch (e) {
        console.error(`[bridge] A listener of ${name} failed:`, e);
      }
    }
  }) as EventListener;
}

function open() {
  clearTimeout(retryTimer);
  retryTimer = undefined;
  const stream = new EventSource("/events", { withCredentials: true });
  source = stream;
  for (const [name, listener] of dispatchers) stream.addEventListener(name, listener);
  stream.addEventListener("open", () => {
    if (source !== stream) return;
    retryDelay = RETRY_FIRST_MS;
    useLink.setState({ state: "open" });
    for (const callback of [...connectedCallbacks]) callback();
  });
  stream.addEventListener("error", () => {
    if (source !== stream) return;
    lost();
  });
}

// The stream is closed and the page tries again, after a growing pause,
// first asking the bridge whether it still accepts this page.
function lost() {
  if (source) {
    source.close();
    source = null;
  }
  if (useLink.getState().state === "open" || useLink.getState().state === "connecting") {
    useLink.setState({ state: "lost" });
  }
  if (retryTimer !== undefined || handlers.size === 0) return;
  retryTimer = setTimeout(() => void retry(), retryDelay);
  retryDelay = Math.min(retryDelay * 2, RETRY_MAX_MS);
}

async function retry() {
  retryTimer = undefined;
  const probe = new AbortController();
  let status: number;
  try {
    status = (await fetch("/events", { signal: probe.signal, credentials: "same-origin" })).status;
  } catch {
    status = 0;
  }
  probe.abort();
  if (status === 200) {
    open();
    return;
  }
  useLink.setState({ state: status === 403 ? "refused" : "lost" });
  lost();
}

export function listen<E extends EventName>(event: E, callback: (payload: EventPayload<E>) => void): Unlisten;
// An event whose name is the prefix followed by an id, like "server-log:" and an instance id.
export function listen<P extends keyof KeyedEvents>(
  prefix: P,
  id: string,
  callback: (payload: KeyedEvents[P]) => void,
): Unlisten;
export function listen(event: string, ...rest: [Handler] | [string, Handler]): Unlisten {
  const [name, callback] = rest.length === 1 ? [event, rest[0]] : [event + rest[0], rest[1]];
  let set = handlers.get(name);
  if (!set) {
    set = new Set();
    handlers.set(name, set);
    const listener = dispatcher(name);
    dispatchers.set(name, listener);
    source?.addEventListener(name, listener);
  }
  set.add(callback);
  if (!source && retryTimer === undefined) open();
  return () => {
    set.delete(callback);
  };
}

// Called each time the stream opens, the first time included: whatever the
// page read before may have changed while no events could reach it.
export function onConnected(callback: () => void): Unlisten {
  connectedCallbacks.add(callback);
  return () => connectedCallbacks.delete(callback);
}

// SPDX-License-Identifier: MIT
// The page's side of the bridge: commands go as POST /ipc/<command> with the
// JSON arguments, events arrive on one shared Server-Sent-Events stream. The
// bridge's token travels in the HttpOnly cookie it set when the page loaded.
//
// Names, arguments, results and payloads are typed from the back end's own
// declarations (generated/backend.ts), so the page cannot call a command the
// back end does not have, nor call one with arguments it would refuse.
import type { Commands, Events, KeyedEvents } from "../generated/backend";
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
    throw String(e);
  }
  const text = await response.text();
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

// A generated payload type takes the place of its stand-in.
type AllEvents = Events & Omit<PendingEvents, keyof Events>;
export type EventName = keyof AllEvents;
export type EventPayload<E extends EventName> = AllEvents[E];

let source: EventSource | null = null;

function events(): EventSource {
  if (!source) source = new EventSource("/events", { withCredentials: true });
  return source;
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
  const handler = (message: MessageEvent<string>) => {
    try {
      callback(JSON.parse(message.data));
    } catch (e) {
      console.error(`[bridge] Bad payload of ${name}:`, e);
    }
  };
  const stream = events();
  stream.addEventListener(name, handler as EventListener);
  return () => stream.removeEventListener(name, handler as EventListener);
}

type Handler = (payload: unknown) => void;

// SPDX-License-Identifier: MIT
// The page's side of the bridge: commands go as POST /ipc/<command> with the
// JSON arguments, events arrive on one shared Server-Sent-Events stream. The
// bridge's token travels in the HttpOnly cookie it set when the page loaded.

export type Unlisten = () => void;

export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  let response: Response;
  try {
    response = await fetch(`/ipc/${encodeURIComponent(command)}`, {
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
  return value as T;
}

let source: EventSource | null = null;

function events(): EventSource {
  if (!source) source = new EventSource("/events", { withCredentials: true });
  return source;
}

export function listen<T>(event: string, callback: (payload: T) => void): Unlisten {
  const handler = (message: MessageEvent<string>) => {
    try {
      callback(JSON.parse(message.data) as T);
    } catch (e) {
      console.error(`[bridge] Bad payload of ${event}:`, e);
    }
  };
  const stream = events();
  stream.addEventListener(event, handler as EventListener);
  return () => stream.removeEventListener(event, handler as EventListener);
}

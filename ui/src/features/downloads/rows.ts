// SPDX-License-Identifier: MIT
// How the back end's progress records become the rows and jobs of the
// downloads panel. Pure functions, so the store and the panel agree.
import type { EventPayload } from "../../lib/bridge";

// Work that asks a catalogue before its files download sends records of the
// same form with the status "requesting".
export type DownloadProgress = Omit<EventPayload<"download-progress">, "status"> & {
  status: EventPayload<"download-progress">["status"] | "requesting";
};

export const endStatuses = new Set(["completed", "cancelled", "failed", "stalled"]);
const finishedStatuses = new Set(["completed", "cancelled", "failed"]);

export const isFinished = (row: DownloadProgress) => finishedStatuses.has(row.status);

export type OperationKind =
  | "install"
  | "repair"
  | "reset"
  | "reimport"
  | "update"
  | "integrity"
  | "coopPacks"
  | "collectionExport"
  | "crvneExport"
  | "mod"
  | "other";

// The back end forms its operation ids from these prefixes; the first match wins.
const kindPrefixes: [string, OperationKind][] = [
  ["instance-install-", "install"],
  ["modpack-install-", "install"],
  ["instance-repair-", "repair"],
  ["instance-reset-", "reset"],
  ["reimport-", "reimport"],
  ["modpack-update-", "update"],
  ["integrity-repair-", "integrity"],
  ["coop-packs-", "coopPacks"],
  ["collection-export-", "collectionExport"],
  ["crvne-export-", "crvneExport"],
  ["mod-install-", "mod"],
];

// An operation's records come by the thousand: its kind is looked up once.
const kinds = new Map<string, OperationKind>();

export function operationKind(operationId: string | null | undefined): OperationKind {
  if (!operationId) return "other";
  let kind = kinds.get(operationId);
  if (kind === undefined) {
    kind = kindPrefixes.find(([prefix]) => operationId.startsWith(prefix))?.[1] ?? "other";
    if (kinds.size >= 1_000) kinds.clear();
    kinds.set(operationId, kind);
  }
  return kind;
}

export function guessSource(name: string, id: string): string | undefined {
  const n = name.toLowerCase();
  const i = id.toLowerCase();
  if (n.includes("modrinth") || i.includes("modrinth")) return "modrinth";
  if (n.includes("curseforge") || n.includes("forgecdn") || i.includes("curseforge")) return "curseforge";
  return undefined;
}

// A "requesting" row only stands for its operation until a real row of it appears.
export function activeRows(rows: DownloadProgress[]): DownloadProgress[] {
  const working = new Set(
    rows.filter((r) => !isFinished(r) && r.status !== "requesting" && r.operation_id).map((r) => r.operation_id),
  );
  return rows.filter(
    (r) => !isFinished(r) && !(r.status === "requesting" && r.operation_id && working.has(r.operation_id)),
  );
}

export function groupKey(row: DownloadProgress): string {
  if (operationKind(row.operation_id) === "install" && row.instance_id) return `build:${row.instance_id}`;
  if (row.operation_id) return `op:${row.operation_id}`;
  return `row:${row.id}`;
}

export interface Job {
  key: string;
  kind: OperationKind;
  instanceId: string | null;
  rows: DownloadProgress[];
  operations: string[];
}

export type Entry = { row: DownloadProgress } | { job: Job };

// A group is shown as a job when it has several rows at once, or when it
// had several files so far (`filesOf` its key): an install whose last file
// is still running stays the install.
export function groupRows(rows: DownloadProgress[], filesOf: (key: string) => number = () => 0): Entry[] {
  const groups = new Map<string, DownloadProgress[]>();
  for (const row of activeRows(rows)) {
    const key = groupKey(row);
    const group = groups.get(key);
    if (group) group.push(row);
    else groups.set(key, [row]);
  }
  return [...groups].map(([key, all]) => {
    const working = all.filter((r) => r.status !== "requesting");
    const used = working.length > 0 ? working : all;
    if (used.length === 1 && filesOf(key) <= 1) return { row: used[0] };
    const operations = [...new Set(used.filter((r) => r.cancellable && r.operation_id).map((r) => r.operation_id!))];
    return {
      job: { key, kind: operationKind(used[0].operation_id), instanceId: used[0].instance_id, rows: used, operations },
    };
  });
}

export const cancelKey = (row: DownloadProgress) => row.operation_id || row.id;

export const canCancel = (row: DownloadProgress) => row.cancellable && !isFinished(row) && row.status !== "requesting";

// The part of the page's texts a display name needs: key and parameters.
export type NameText = { key: string; params: Record<string, string> } | { plain: string };

export function displayName(name: string): NameText {
  const game = name.match(/^Minecraft (.+) (Client|Server|Manifest)$/);
  if (game) return { key: `downloads.names.${game[2].toLowerCase()}`, params: { version: game[1] } };
  const index = name.match(/^Asset Index (.+)$/);
  if (index) return { key: "downloads.names.assetIndex", params: { version: index[1] } };
  const asset = name.match(/^Asset ([0-9a-fA-F]{40})$/);
  if (asset) return { key: "downloads.names.asset", params: { hash: asset[1].slice(0, 8) } };
  if (name.endsWith(" Installer")) {
    return { key: "downloads.names.installer", params: { loader: name.slice(0, -" Installer".length) } };
  }
  return { plain: name };
}

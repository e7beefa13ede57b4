// SPDX-License-Identifier: MIT
// STAND-IN until the back end declares its events: the payloads of the
// events the page listens to, written from what the back end sends today.
// The generated Events take precedence over an entry here (see AllEvents in
// bridge.ts); delete each entry once generated/backend.ts declares its event,
// and this file with the last one.

export interface DownloadProgress {
  id: string;
  name: string;
  downloaded: number;
  total: number;
  speed: number;
  percentage: number;
  status: string;
  operation_id: string | null;
  instance_id: string | null;
  cancellable: boolean;
  source?: string;
}

type PlaytimeSession =
  | { type: "started"; instance_id: string; session_id: number; started_at: string }
  | {
      type: "ended";
      instance_id: string;
      session_id: number;
      outcome: string;
      session_secs: number;
      total_playtime: number | null;
    };

export interface PendingEvents {
  "download-progress": DownloadProgress;
  "operation-cancelled": { id: string; status: string };
  "instance-status-changed": { id: string; status: string };
  "playtime-session": PlaytimeSession;
  "instance-creating": { id: string; name: string; status: string };
  // Modpack installs announce their new instance with it.
  "instance-installing": { id: string; name: string };
  "instance-install-progress": { id: string; step: string; message: string };
  "instance-created": { id: string; name: string };
  "instance-creation-failed": { id: string; error: string };
  "instance-repairing": { id: string; status: string };
  "instance-repaired": { id: string; name: string };
  "instance-repair-failed": { id: string; error: string; status?: string };
  "instance-removed": { id: string };
}

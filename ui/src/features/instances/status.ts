// SPDX-License-Identifier: MIT
// What an instance's status shows on the page. The back end stores six
// statuses and its events report two more: "crashed" (stored as the text
// "crashed", but read back as "error") and "restarting" (a crashed server
// waiting to start again). Every status, from the list, a record or an
// event, goes through this one mapping, so the page shows the same after a
// reload as it did when the event came.

export const shownStatuses = ["ready", "installing", "starting", "running", "stopping", "restarting", "error"] as const;
export type ShownStatus = (typeof shownStatuses)[number];

const mapping: Record<string, ShownStatus> = {
  stopped: "ready",
  installing: "installing",
  // The creation event reports it; the record says "installing".
  creating: "installing",
  starting: "starting",
  running: "running",
  stopping: "stopping",
  restarting: "restarting",
  error: "error",
  crashed: "error",
};

// A text the back end does not name reads as an error, as its own record
// reader reads it.
export function shownStatus(status: string): ShownStatus {
  return Object.hasOwn(mapping, status) ? mapping[status] : "error";
}

// A game process exists or is on its way.
export const isLive = (status: ShownStatus) =>
  status === "running" || status === "starting" || status === "stopping" || status === "restarting";

// Moving between at rest and live: no other action fits meanwhile.
export const isChanging = (status: ShownStatus) =>
  status === "starting" || status === "stopping" || status === "restarting";

// Play can be pressed: the instance is installed and at rest.
export const canPlay = (status: ShownStatus) => status === "ready" || status === "error";

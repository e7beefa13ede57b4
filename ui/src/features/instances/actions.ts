// SPDX-License-Identifier: MIT
// What can be done to an instance in its state: the card's menu and the
// details pane offer the same.
import { invoke } from "../../lib/bridge";
import { formatError } from "../../lib/errors";
import { translateNow } from "../../i18n/language";
import { toast } from "../toasts/store";
import { canPlay, isChanging, isLive, type ShownStatus } from "./status";

const FAILURE_TOAST_MS = 8_000;

export interface Availability {
  play: boolean;
  stop: boolean;
  duplicate: boolean;
  delete: boolean;
}

export function availability(status: ShownStatus, operating: boolean): Availability {
  const free = !operating && !isChanging(status);
  return {
    play: free && canPlay(status),
    stop: free && isLive(status),
    duplicate: free && status !== "installing",
    delete: free && status !== "installing" && !isLive(status),
  };
}

export async function openInstanceFolder(id: string) {
  try {
    await invoke("open_instance_folder", { id });
  } catch (e) {
    console.error("Failed to open the instance folder:", e);
    toast("error", translateNow("instances.actions.openFolderFailed"), formatError(e), FAILURE_TOAST_MS);
  }
}

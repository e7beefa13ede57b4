// SPDX-License-Identifier: MIT
// Instance pictures: the back end keeps each as a file in the instance's
// folder and names its path; the page reads the bytes once and shows them
// as a data address (the page's policy lets images come only from itself and
// from data addresses).
import { create } from "zustand";
import { invoke, readFileBytes } from "../../lib/bridge";

interface PicturesState {
  // A data address, or null for an instance without a picture.
  pictures: Map<string, string | null>;
  load: (id: string) => Promise<void>;
  // Forgets the shown picture and reads it again.
  reload: (id: string) => Promise<void>;
}

const loading = new Set<string>();

const mediaTypes: Record<string, string> = { png: "image/png", jpg: "image/jpeg", jpeg: "image/jpeg", gif: "image/gif", webp: "image/webp" };

export function dataAddress(path: string, bytes: number[]): string {
  const ext = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.slice(i, i + 0x8000));
  return `data:${mediaTypes[ext] ?? "image/png"};base64,${btoa(binary)}`;
}

export const usePictures = create<PicturesState>((set, get) => {
  const put = (id: string, picture: string | null) => set({ pictures: new Map(get().pictures).set(id, picture) });
  const read = async (id: string) => {
    if (loading.has(id)) return;
    loading.add(id);
    try {
      const path = (await invoke("get_instance_image", { id })) as string | null;
      put(id, typeof path === "string" && path !== "" ? dataAddress(path, await readFileBytes(path)) : null);
    } catch (e) {
      console.error(`Failed to read the picture of ${id}:`, e);
      put(id, null);
    } finally {
      loading.delete(id);
    }
  };
  return {
    pictures: new Map(),
    load: async (id) => {
      if (!get().pictures.has(id)) await read(id);
    },
    reload: read,
  };
});

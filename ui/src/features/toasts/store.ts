// SPDX-License-Identifier: MIT
// Short notices in the corner of the page; each leaves after its own time.
import { create } from "zustand";

export type ToastKind = "info" | "success" | "warning" | "error";

export interface Toast {
  id: number;
  kind: ToastKind;
  title: string;
  text?: string;
}

interface ToastState {
  toasts: Toast[];
  show: (kind: ToastKind, title: string, text: string | undefined, durationMs: number) => void;
  dismiss: (id: number) => void;
}

let nextId = 1;

export const useToasts = create<ToastState>((set, get) => ({
  toasts: [],
  show: (kind, title, text, durationMs) => {
    const id = nextId++;
    set({ toasts: [...get().toasts, { id, kind, title, text }] });
    setTimeout(() => get().dismiss(id), durationMs);
  },
  dismiss: (id) => set({ toasts: get().toasts.filter((t) => t.id !== id) }),
}));

export const toast = (kind: ToastKind, title: string, text: string | undefined, durationMs: number) =>
  useToasts.getState().show(kind, title, text, durationMs);

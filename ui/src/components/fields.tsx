// SPDX-License-Identifier: MIT
// The page's form pieces: a text field's look and a labelled field.
import type { ReactNode } from "react";

export const inputClass =
  "w-full rounded border border-white/15 bg-black/30 px-3 py-2 text-sm focus:border-emerald-500 focus:outline-none disabled:opacity-50";

export function Label({ text, htmlFor, hint, children }: { text: string; htmlFor?: string; hint?: string; children: ReactNode }) {
  return (
    <div className="space-y-1">
      <label htmlFor={htmlFor} className="block text-sm text-white/70">
        {text}
      </label>
      {children}
      {hint && <p className="text-xs text-white/40">{hint}</p>}
    </div>
  );
}

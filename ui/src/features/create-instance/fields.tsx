// SPDX-License-Identifier: MIT
// The creation form's field pieces: a labelled field and a memory slider.
import type { ReactNode } from "react";
import { useT } from "../../i18n/language";

export const inputClass =
  "w-full rounded border border-white/15 bg-black/30 px-3 py-2 text-sm focus:border-emerald-500 focus:outline-none disabled:opacity-50";

export function Label({ text, htmlFor, children }: { text: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="space-y-1">
      <label htmlFor={htmlFor} className="block text-sm text-white/70">
        {text}
      </label>
      {children}
    </div>
  );
}

export function Slider(props: {
  id: string;
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  disabled: boolean;
  onChange: (v: number) => void;
}) {
  const t = useT();
  return (
    <Label text={`${props.label}: ${t("create.memoryValue", { value: props.value })}`} htmlFor={props.id}>
      <input
        id={props.id}
        type="range"
        className="w-full accent-emerald-500"
        min={props.min}
        max={Math.max(props.min, props.max)}
        step={props.step}
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onChange(Number(e.target.value))}
      />
    </Label>
  );
}

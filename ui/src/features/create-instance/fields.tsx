// SPDX-License-Identifier: MIT
// The creation form's memory slider, and the page's field pieces it uses.
import { Label } from "../../components/fields";
import { useT } from "../../i18n/language";

export { Label, inputClass } from "../../components/fields";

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

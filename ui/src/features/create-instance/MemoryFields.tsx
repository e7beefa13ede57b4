// SPDX-License-Identifier: MIT
// Memory for the new instance: one slider for a client; for a server a
// minimum and a maximum that push each other, and its port.
import { useT } from "../../i18n/language";
import { Label, Slider, inputClass } from "./fields";
import { memoryStep, withMemoryMax, withMemoryMin, type CreateForm } from "./form";
import type { SetForm } from "./useCreateForm";

export function MemoryFields(props: { form: CreateForm; setForm: SetForm; total: number; busy: boolean }) {
  const t = useT();
  const { form, setForm, total, busy } = props;
  const step = memoryStep(total);
  // The maximum moves alone on a client and pushes the minimum on a server.
  const maxSlider = (id: string, label: string, min: number) => (
    <Slider
      id={id}
      label={label}
      value={form.memoryMax}
      min={min}
      max={total}
      step={step}
      disabled={busy}
      onChange={(v) => setForm((f) => withMemoryMax(f, v))}
    />
  );
  if (form.type === "server") {
    const minTop = Math.min(form.memoryMax, total);
    return (
      <div className="space-y-2">
        <Slider
          id="create-memory-min"
          label={t("create.memoryMin")}
          value={form.memoryMin}
          min={memoryStep(minTop)}
          max={minTop}
          step={memoryStep(minTop)}
          disabled={busy}
          onChange={(v) => setForm((f) => withMemoryMin(f, v))}
        />
        {maxSlider("create-memory-max", t("create.memoryMax"), Math.max(512, form.memoryMin))}
        <p className="text-xs text-white/50">{t("create.memoryServerHint")}</p>
        <Label text={t("create.port")} htmlFor="create-port">
          <input
            id="create-port"
            type="number"
            min={1024}
            max={65535}
            className={inputClass}
            value={form.port}
            onChange={(e) => setForm((f) => ({ ...f, port: Number(e.target.value) }))}
          />
        </Label>
      </div>
    );
  }
  return (
    <div className="space-y-1">
      {maxSlider("create-memory", t("create.memory"), step)}
      <p className="text-xs text-white/50">{t("create.memoryHint")}</p>
    </div>
  );
}

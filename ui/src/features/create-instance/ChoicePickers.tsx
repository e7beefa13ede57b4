// SPDX-License-Identifier: MIT
// The form's two radio groups: client or server, and the mod loader.
import type { ReactNode } from "react";
import { useT } from "../../i18n/language";
import { loaders, type CreateForm, type Loader } from "./form";

function Choice(props: { checked: boolean; onPick: () => void; className: string; children: ReactNode }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={props.checked}
      onClick={props.onPick}
      className={`${props.className} ${
        props.checked ? "border-emerald-500 bg-emerald-900/30" : "border-white/15 hover:bg-white/5"
      }`}
    >
      {props.children}
    </button>
  );
}

type Kind = CreateForm["type"];

export function TypePicker({ value, onPick }: { value: Kind; onPick: (type: Kind) => void }) {
  const t = useT();
  return (
    <div role="radiogroup" aria-label={t("create.type")} className="flex gap-2">
      {(["client", "server"] as const).map((type) => (
        <Choice key={type} checked={value === type} onPick={() => onPick(type)} className="flex-1 rounded border px-3 py-2 text-sm">
          {t(`instances.type.${type}`)}
        </Choice>
      ))}
    </div>
  );
}

export function LoaderPicker({ value, onPick }: { value: Loader; onPick: (loader: Loader) => void }) {
  const t = useT();
  return (
    <div className="space-y-1">
      <p className="text-sm text-white/70">{t("create.loader")}</p>
      <div role="radiogroup" aria-label={t("create.loader")} className="flex flex-wrap gap-2">
        {loaders.map((loader) => (
          <Choice key={loader} checked={value === loader} onPick={() => onPick(loader)} className="rounded border px-3 py-1.5 text-sm">
            {t(`instances.loaders.${loader}`)}
          </Choice>
        ))}
      </div>
    </div>
  );
}

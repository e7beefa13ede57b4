// SPDX-License-Identifier: MIT
// The folded part of the form: values that, left empty, take the global settings.
import type { ChangeEvent } from "react";
import { useT } from "../../i18n/language";
import { Label, inputClass } from "./fields";
import type { CreateForm } from "./form";
import type { SetForm } from "./useCreateForm";

type TextField = "username" | "javaArgs" | "gameArgs" | "notes";

export function AdvancedFields({ form, setForm }: { form: CreateForm; setForm: SetForm }) {
  const t = useT();
  const server = form.type === "server";
  const bind = (field: TextField) => ({
    className: inputClass,
    value: form[field],
    onChange: (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) =>
      setForm((f) => ({ ...f, [field]: e.target.value })),
  });
  return (
    <details className="rounded border border-white/10 p-3">
      <summary className="cursor-pointer text-sm">{t("create.advanced")}</summary>
      <div className="mt-3 space-y-3">
        <p className="text-xs text-white/50">{t("create.emptyMeansGlobal")}</p>
        {!server && (
          <Label text={t("create.username")} htmlFor="create-username">
            <input id="create-username" {...bind("username")} />
          </Label>
        )}
        <Label text={t("create.javaArgs")} htmlFor="create-java-args">
          <input id="create-java-args" {...bind("javaArgs")} />
        </Label>
        {!server && (
          <Label text={t("create.gameArgs")} htmlFor="create-game-args">
            <input id="create-game-args" {...bind("gameArgs")} />
          </Label>
        )}
        <Label text={t("create.notes")} htmlFor="create-notes">
          <textarea id="create-notes" {...bind("notes")} rows={2} />
        </Label>
      </div>
    </details>
  );
}

// SPDX-License-Identifier: MIT
// The creation form inside its dialog: its parts in order, the error of the
// last attempt and the buttons.
import * as Dialog from "@radix-ui/react-dialog";
import { ErrorText } from "../../components/ErrorText";
import { NameDialog } from "../../components/NameDialog";
import { useT } from "../../i18n/language";
import { AdvancedFields } from "./AdvancedFields";
import { LoaderPicker, TypePicker } from "./ChoicePickers";
import { Label, inputClass } from "./fields";
import { withLoader, type Loader } from "./form";
import { MemoryFields } from "./MemoryFields";
import { useCreateForm } from "./useCreateForm";
import { useVersionChoice } from "./useVersionChoice";
import { VersionPickers } from "./VersionPickers";

export function CreateForm({ onDone }: { onDone: (id: string) => void }) {
  const t = useT();
  const { form, setForm, total, busy, error, clearError, proposal, dropProposal, create, submit } =
    useCreateForm(onDone);
  const choice = useVersionChoice(form, setForm);

  const pickLoader = (loader: Loader) => {
    clearError();
    // Picking the chosen loader again asks anew for a list that failed.
    if (form.loader === loader) choice.ask(loader, form.version);
    else setForm((f) => withLoader(f, loader));
  };

  return (
    <form
      className="space-y-4"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <fieldset disabled={busy} className="space-y-4">
        <Label text={t("create.name")} htmlFor="create-name">
          <input
            id="create-name"
            className={inputClass}
            placeholder={t("create.namePlaceholder")}
            value={form.name}
            onChange={(e) => setForm((f) => ({ ...f, name: e.target.value }))}
          />
        </Label>
        <TypePicker value={form.type} onPick={(type) => setForm((f) => ({ ...f, type }))} />
        <LoaderPicker value={form.loader} onPick={pickLoader} />
        <VersionPickers form={form} setForm={setForm} choice={choice} onVersionPicked={clearError} />
        <MemoryFields form={form} setForm={setForm} total={total} busy={busy} />
        <AdvancedFields form={form} setForm={setForm} />
      </fieldset>
      {error !== null && <ErrorText error={error} testId="create-error" />}
      <div className="flex justify-end gap-2">
        <Dialog.Close asChild>
          <button type="button" disabled={busy} className="rounded px-4 py-2 text-sm hover:bg-white/10 disabled:opacity-50">
            {t("common.cancel")}
          </button>
        </Dialog.Close>
        <button type="submit" disabled={busy} className="rounded bg-emerald-700 px-4 py-2 text-sm hover:bg-emerald-600 disabled:opacity-50">
          {busy ? t("create.creating") : t("create.submit")}
        </button>
      </div>
      {proposal !== null && (
        <NameDialog
          title={t("create.nameDialogTitle")}
          hint={t("create.nameDialogHint")}
          label={t("create.name")}
          confirm={t("create.submit")}
          proposal={proposal}
          onCreate={(name) => void create(name)}
          onClose={dropProposal}
        />
      )}
    </form>
  );
}

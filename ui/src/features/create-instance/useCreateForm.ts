// SPDX-License-Identifier: MIT
// The creation form's state: its values, starting from the machine's and the
// user's memory defaults, and the way from the sent form to a new instance.
import { useEffect, useRef, useState } from "react";
import { invoke } from "../../lib/bridge";
import { formatError } from "../../lib/errors";
import { readCurrentGame } from "../../lib/storage";
import { useT } from "../../i18n/language";
import { useInstances } from "../instances/store";
import { buildRequest, FALLBACK_TOTAL_MEMORY, initialForm, memoryStep, type CreateForm } from "./form";

export type SetForm = (update: (f: CreateForm) => CreateForm) => void;

// The machine's total memory, and the user's saved defaults for values the
// user has not moved yet.
function useMemoryDefaults(setForm: SetForm) {
  const [total, setTotal] = useState(FALLBACK_TOTAL_MEMORY);
  useEffect(() => {
    invoke("get_total_memory")
      .then((mb) => {
        if (mb <= 0) return;
        setTotal(mb);
        setForm((f) => (f.memoryMin === 512 ? { ...f, memoryMin: memoryStep(mb) } : f));
      })
      .catch((e) => console.error("Failed to get total memory:", e));
    invoke("get_settings")
      .then((s) =>
        setForm((f) => ({
          ...f,
          memoryMin: f.memoryMin === 512 ? s.default_memory_min : f.memoryMin,
          memoryMax: f.memoryMax === 2048 ? s.default_memory_max : f.memoryMax,
        })),
      )
      .catch((e) => console.error("Failed to get default memory settings:", e));
  }, [setForm]);
  return total;
}

export function useCreateForm(onDone: (id: string) => void) {
  const t = useT();
  const createInstance = useInstances((s) => s.createInstance);
  const [form, setFormState] = useState<CreateForm>(initialForm);
  const setForm = useRef<SetForm>((update) => setFormState(update)).current;
  const total = useMemoryDefaults(setForm);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The name proposed when the form was sent without one.
  const [proposal, setProposal] = useState<string | null>(null);

  const create = async (name: string) => {
    setProposal(null);
    setBusy(true);
    setError(null);
    try {
      const created = await createInstance(buildRequest({ ...form, name }, readCurrentGame(localStorage)));
      if (created) onDone(created.id);
      else setError(useInstances.getState().error);
    } catch (e) {
      console.error("Failed to create instance:", e);
      setError(formatError(e));
    } finally {
      setBusy(false);
    }
  };

  const submit = () => {
    if (form.version === "") {
      setError(t("create.noVersion"));
      return;
    }
    if (form.name.trim() === "") {
      setProposal(`${t(`instances.loaders.${form.loader}`)} ${form.version}`);
      return;
    }
    void create(form.name);
  };

  return {
    form,
    setForm,
    total,
    busy,
    error,
    clearError: () => setError(null),
    proposal,
    dropProposal: () => setProposal(null),
    create,
    submit,
  };
}

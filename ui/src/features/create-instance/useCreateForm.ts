// SPDX-License-Identifier: MIT
// The creation form's state: its values, starting from the machine's and the
// user's memory defaults, and the way from the sent form to a new instance.
import { useEffect, useRef, useState } from "react";
import { invoke } from "../../lib/bridge";
import { readCurrentGame } from "../../lib/storage";
import { useT } from "../../i18n/language";
import { useInstances } from "../instances/store";
import { buildRequest, FALLBACK_TOTAL_MEMORY, initialForm, withMemoryDefaults, type CreateForm } from "./form";

export type SetForm = (update: (f: CreateForm) => CreateForm) => void;

// The machine's total memory, for the sliders' range, and the user's saved
// defaults for the values the user has not moved yet.
function useMemoryDefaults(setForm: SetForm) {
  const [total, setTotal] = useState(FALLBACK_TOTAL_MEMORY);
  useEffect(() => {
    invoke("get_total_memory")
      .then((mb) => {
        if (mb > 0) setTotal(mb);
      })
      .catch((e) => console.error("Failed to get total memory:", e));
    invoke("get_settings")
      .then((s) => setForm((f) => withMemoryDefaults(f, s.default_memory_min, s.default_memory_max)))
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
  const [error, setError] = useState<unknown>(null);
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

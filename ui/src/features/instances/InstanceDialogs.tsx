// SPDX-License-Identifier: MIT
// The questions of the instance dialogs store: delete, copy under a new
// name, and cancel an install (which removes the instance).
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { NameDialog } from "../../components/NameDialog";
import { useT } from "../../i18n/language";
import { useNavigation } from "../../lib/navigation";
import { useInstanceDialogs } from "./dialogs";
import { useInstances } from "./store";

function DuplicateDialog({ id, name, onClose }: { id: string; name: string; onClose: () => void }) {
  const t = useT();
  const duplicateInstance = useInstances((s) => s.duplicateInstance);
  return (
    <NameDialog
      title={t("instances.duplicate.title", { name })}
      hint={t("instances.duplicate.hint")}
      label={t("instances.edit.name")}
      confirm={t("instances.duplicate.confirm")}
      proposal={t("instances.duplicate.defaultName", { name })}
      onClose={onClose}
      onCreate={(copyName) => {
        onClose();
        void duplicateInstance(id, copyName);
      }}
    />
  );
}

export function InstanceDialogs() {
  const t = useT();
  const { question, close } = useInstanceDialogs();
  const instance = useInstances((s) => s.instances.find((i) => i.id === question?.id));
  const { deleteInstance, cancelInstall } = useInstances();
  const selectInstance = useNavigation((s) => s.selectInstance);
  if (!question || !instance) return null;
  const { id, name, dir } = instance;
  if (question.kind === "duplicate") return <DuplicateDialog id={id} name={name} onClose={close} />;
  if (question.kind === "delete") {
    return (
      <ConfirmDialog
        open
        danger
        title={t("instances.delete.title", { name })}
        confirm={t("instances.delete.confirm")}
        onClose={close}
        onConfirm={async () => {
          if (await deleteInstance(id)) selectInstance(null);
        }}
      >
        <p>{t("instances.delete.text")}</p>
        <p className="font-mono text-xs break-all text-white/50">{dir}</p>
      </ConfirmDialog>
    );
  }
  return (
    <ConfirmDialog
      open
      danger
      title={t("instances.cancelInstall.title", { name })}
      confirm={t("instances.cancelInstall.confirm")}
      keep={t("instances.cancelInstall.keep")}
      onClose={close}
      onConfirm={() => void cancelInstall(id)}
    >
      <p>{t("instances.cancelInstall.text")}</p>
      <p className="font-mono text-xs break-all text-white/50">{dir}</p>
    </ConfirmDialog>
  );
}

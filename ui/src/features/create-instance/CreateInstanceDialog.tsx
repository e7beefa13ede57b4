// SPDX-License-Identifier: MIT
// The dialog of a new instance: above whatever screen is open, and on
// success it shows the new instance on the home screen.
import * as Dialog from "@radix-ui/react-dialog";
import { DialogHeader } from "../../components/DialogHeader";
import { useT } from "../../i18n/language";
import { useNavigation } from "../../lib/navigation";
import { CreateForm } from "./CreateForm";

export function CreateInstanceDialog() {
  const t = useT();
  const { creating, setCreating, selectInstance, show } = useNavigation();
  return (
    <Dialog.Root open={creating} onOpenChange={setCreating}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/60" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed top-1/2 left-1/2 z-40 max-h-[90vh] w-[34rem] -translate-x-1/2 -translate-y-1/2 overflow-auto rounded-lg border border-white/10 bg-[#1a1d24] p-6"
        >
          <DialogHeader title={t("create.title")} className="mb-4" />
          {creating && (
            <CreateForm
              onDone={(id) => {
                setCreating(false);
                show("home");
                selectInstance(id);
              }}
            />
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

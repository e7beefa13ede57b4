// SPDX-License-Identifier: MIT
// Settings → Account: the accounts, which one the game runs as, an offline
// player by name, and the Microsoft and Ely.by sign-ins.
import { Loader2, UserRound } from "lucide-react";
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import type { Account } from "../../generated/backend";
import { ErrorText } from "../../components/ErrorText";
import { inputClass } from "../../components/fields";
import { useT } from "../../i18n/language";
import { useAccounts } from "./store";

const buttonClass = "rounded bg-white/10 px-3 py-1.5 text-sm hover:bg-white/20 disabled:opacity-40";
const primaryClass = "rounded bg-emerald-700 px-3 py-1.5 text-sm hover:bg-emerald-600 disabled:opacity-40";

export function accountKind(t: ReturnType<typeof useT>, account: Account) {
  return t(`accounts.kinds.${account.account_type}`, {}, account.account_type);
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="space-y-2 rounded border border-white/10 p-4">
      <h3 className="font-medium">{title}</h3>
      {children}
    </section>
  );
}

function AccountRow({ account }: { account: Account }) {
  const t = useT();
  const { activate, remove } = useAccounts();
  return (
    <li data-testid="account-row" data-active={account.is_active} className="flex items-center justify-between gap-3 rounded bg-white/5 px-3 py-2">
      <span className="flex min-w-0 items-center gap-2">
        <UserRound size={16} className="shrink-0 text-white/60" />
        <span className="truncate font-medium">{account.username}</span>
        <span className="text-xs text-white/50">{accountKind(t, account)}</span>
        {account.is_active && <span className="rounded bg-emerald-800/60 px-1.5 text-xs">{t("accounts.active")}</span>}
      </span>
      <span className="flex gap-2">
        {!account.is_active && (
          <button className={buttonClass} onClick={() => void activate(account.id)}>
            {t("accounts.makeActive")}
          </button>
        )}
        <button
          className="rounded px-3 py-1.5 text-sm text-red-300 hover:bg-red-900/40"
          aria-label={`${t("accounts.remove")}: ${account.username}`}
          onClick={() => void remove(account.id)}
        >
          {t("accounts.remove")}
        </button>
      </span>
    </li>
  );
}

function OfflineForm() {
  const t = useT();
  const addOffline = useAccounts((s) => s.addOffline);
  const [name, setName] = useState("");
  const valid = name.trim() !== "";
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (valid && (await addOffline(name))) setName("");
  };
  return (
    <form className="flex gap-2" onSubmit={(e) => void submit(e)}>
      <input
        className={inputClass}
        aria-label={t("accounts.offlineName")}
        placeholder={t("accounts.offlineName")}
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <button type="submit" className={primaryClass} disabled={!valid}>
        {t("accounts.addOffline")}
      </button>
    </form>
  );
}

function Waiting({ text }: { text: string }) {
  return (
    <p role="status" className="flex items-center gap-2 text-sm text-sky-300">
      <Loader2 size={14} className="animate-spin" />
      {text}
    </p>
  );
}

function MicrosoftSignIn() {
  const t = useT();
  const { signingIn, signInError, signInMicrosoft } = useAccounts();
  return (
    <div className="space-y-2">
      <p className="text-sm text-white/60">{t("accounts.microsoftHint")}</p>
      <button className={primaryClass} disabled={signingIn !== null} onClick={() => void signInMicrosoft()}>
        {t("accounts.microsoftSignIn")}
      </button>
      {signingIn === "microsoft" && <Waiting text={t("accounts.microsoftWaiting")} />}
      {signInError?.kind === "microsoft" && <ErrorText error={signInError.error} testId="microsoft-error" />}
    </div>
  );
}

function ElyBySignIn() {
  const t = useT();
  const { signingIn, signInError, elyNeedsCode, signInElyBy } = useAccounts();
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (await signInElyBy(username.trim(), password, elyNeedsCode ? code.trim() : null)) {
      setPassword("");
      setCode("");
    }
  };
  const busy = signingIn !== null;
  return (
    <form className="space-y-2" onSubmit={(e) => void submit(e)}>
      <div className="grid grid-cols-2 gap-2">
        <input
          className={inputClass}
          aria-label={t("accounts.elyLogin")}
          placeholder={t("accounts.elyLogin")}
          autoComplete="username"
          value={username}
          disabled={busy}
          onChange={(e) => setUsername(e.target.value)}
        />
        <input
          className={inputClass}
          type="password"
          aria-label={t("accounts.elyPassword")}
          placeholder={t("accounts.elyPassword")}
          autoComplete="current-password"
          value={password}
          disabled={busy}
          onChange={(e) => setPassword(e.target.value)}
        />
      </div>
      {elyNeedsCode && (
        <div className="space-y-1">
          <p className="text-sm text-amber-200">{t("accounts.elyCodeHint")}</p>
          <input
            className={inputClass}
            aria-label={t("accounts.elyCode")}
            placeholder={t("accounts.elyCode")}
            inputMode="numeric"
            autoComplete="one-time-code"
            value={code}
            disabled={busy}
            onChange={(e) => setCode(e.target.value)}
          />
        </div>
      )}
      <button type="submit" className={primaryClass} disabled={busy || username.trim() === "" || password === "" || (elyNeedsCode && code.trim() === "")}>
        {t("accounts.elySignIn")}
      </button>
      {signingIn === "elyby" && <Waiting text={t("accounts.elyWaiting")} />}
      {signInError?.kind === "elyby" && <ErrorText error={signInError.error} testId="elyby-error" />}
    </form>
  );
}

export function AccountSettings() {
  const t = useT();
  const { accounts, loaded, error, load } = useAccounts();
  useEffect(() => void load(), [load]);
  return (
    <div className="max-w-2xl space-y-4" data-testid="account-settings">
      <Section title={t("accounts.title")}>
        {!loaded ? (
          <p>{t("common.loading")}</p>
        ) : accounts.length === 0 ? (
          <p className="text-sm text-white/60">{t("accounts.none")}</p>
        ) : (
          <ul className="space-y-2">
            {accounts.map((account) => (
              <AccountRow key={account.id} account={account} />
            ))}
          </ul>
        )}
        {error !== null && <ErrorText error={error} testId="accounts-error" />}
      </Section>
      <Section title={t("accounts.offlineTitle")}>
        <p className="text-sm text-white/60">{t("accounts.offlineHint")}</p>
        <OfflineForm />
      </Section>
      <Section title={t("accounts.microsoftTitle")}>
        <MicrosoftSignIn />
      </Section>
      <Section title={t("accounts.elyTitle")}>
        <ElyBySignIn />
      </Section>
    </div>
  );
}

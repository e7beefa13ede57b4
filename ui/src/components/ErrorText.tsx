// SPDX-License-Identifier: MIT
// A failure in the page's language: its title and what to do on one line,
// the back end's particulars (a path, a server's answer) below in small print.
import type { ReactNode } from "react";
import { useT } from "../i18n/language";
import { describeError, type ErrorText as Text } from "../lib/errors";

export function ErrorBox({ text, testId, children }: { text: Text; testId?: string; children?: ReactNode }) {
  return (
    <div role="alert" data-testid={testId} data-error-code={text.code ?? undefined} className="space-y-1 rounded bg-red-900/40 p-2 text-sm text-red-200">
      <p>{text.hint ? `${text.title}. ${text.hint}` : text.title}</p>
      {text.details && <p className="text-xs break-words whitespace-pre-wrap text-red-200/60">{text.details}</p>}
      {children}
    </div>
  );
}

// Re-read on a change of language, so a failure shown before reads in the new one.
export function ErrorText({ error, testId, children }: { error: unknown; testId?: string; children?: ReactNode }) {
  const t = useT();
  return (
    <ErrorBox text={describeError(error, t)} testId={testId}>
      {children}
    </ErrorBox>
  );
}

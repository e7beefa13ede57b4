// SPDX-License-Identifier: MIT
// Says so when the page has lost the back end, since everything it shows may
// then be out of date; it goes once the event stream is open again (and the
// stores have read their state anew).
import { WifiOff } from "lucide-react";
import { useEffect, useState } from "react";
import { useT } from "../../i18n/language";
import { useLink } from "../../lib/bridge";

// A stream the bridge drops and the page reopens at once is no news.
const SHOW_AFTER_MS = 1_000;

export function ConnectionBanner() {
  const t = useT();
  const state = useLink((s) => s.state);
  const down = state === "lost" || state === "refused";
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!down) return setShown(false);
    const timer = setTimeout(() => setShown(true), SHOW_AFTER_MS);
    return () => clearTimeout(timer);
  }, [down]);
  if (!down || !shown) return null;
  const code = state === "refused" ? "BRIDGE_REFUSED" : "BRIDGE_UNREACHABLE";
  return (
    <div role="alert" data-testid="connection-banner" data-state={state} className="flex items-center gap-3 bg-amber-700/90 px-4 py-2 text-sm text-white">
      <WifiOff size={16} className="shrink-0" />
      <span>
        <strong className="font-semibold">{t(`errors.codes.${code}.title`)}.</strong> {t(`errors.codes.${code}.hint`)}
      </span>
    </div>
  );
}

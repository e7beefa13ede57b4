// SPDX-License-Identifier: MIT
#include "corvane/accounts/legacy_accounts.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "corvane/accounts/accounts.hpp"
#include "corvane/accounts/auth_support.hpp"
#include "corvane/accounts/launch_account.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/rt/pool.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::accounts {
namespace {

namespace log = base::log;

constexpr std::string_view kLogTarget = "corvane_lib::auth::accounts";

struct MovedAccount {
  std::string account_type;
  std::string id;
};

// A failed removal leaves the old key behind, which no one reads any more.
void drop_secret(settings::SecretsStore& secrets, std::string_view key) {
  (void)base::rt::run_blocking([&] { secrets.remove_secret(key); });
}

// Moves a token to its per-account key; the old key goes only once the new
// one is stored.
void move_secret(settings::SecretsStore& secrets, std::string_view from, std::string_view to) {
  const std::optional<std::string> value = read_account_secret(secrets, from);
  if (value && save_secret(secrets, to, *value)) drop_secret(secrets, from);
}

// The old Microsoft sign-in, or none when there was none or its cache is unusable.
base::Result<std::optional<MovedAccount>> move_microsoft(settings::SecretsStore& secrets) {
  const std::optional<std::string> cache = read_account_secret(secrets, "microsoft_account_cache");
  if (!cache) return std::nullopt;
  const nlohmann::json parsed = nlohmann::json::parse(*cache, nullptr, false);
  if (parsed.is_discarded()) {
    log::warn(kLogTarget, "[accounts] Старый microsoft_account_cache нечитаем — пропущен");
    return std::nullopt;
  }
  if (!parsed.is_object()) return std::nullopt;
  const auto username = parsed.find("username");
  const auto uuid = parsed.find("uuid");
  if (username == parsed.end() || uuid == parsed.end() || !username->is_string() || !uuid->is_string()) {
    return std::nullopt;
  }
  auto account = upsert_account("microsoft", username->get<std::string>(), uuid->get<std::string>(), false);
  if (!account) return std::unexpected(std::move(account.error()));
  if (auto stored = save_secret(secrets, microsoft_account_cache_key(account->id), *cache); !stored) {
    log::warn(kLogTarget, "[accounts] Не удалось перенести кэш Microsoft: {}", stored.error());
  } else {
    drop_secret(secrets, "microsoft_account_cache");
    move_secret(secrets, "microsoft_refresh_token", microsoft_refresh_token_key(account->id));
  }
  return MovedAccount{"microsoft", account->id};
}

// The old Ely.by sign-in, or none unless both its name and profile id are stored.
base::Result<std::optional<MovedAccount>> move_ely_by(settings::SecretsStore& secrets) {
  const std::optional<std::string> username = read_account_secret(secrets, "ely_by_username");
  const std::optional<std::string> uuid = read_account_secret(secrets, "ely_by_uuid");
  if (!username || !uuid) return std::nullopt;
  auto account = upsert_account("ely_by", *username, *uuid, false);
  if (!account) return std::unexpected(std::move(account.error()));
  move_secret(secrets, "ely_by_access_token", ely_access_token_key(account->id));
  drop_secret(secrets, "ely_by_username");
  drop_secret(secrets, "ely_by_uuid");
  return MovedAccount{"ely_by", account->id};
}

}  // namespace

std::optional<std::string> read_account_secret(settings::SecretsStore& secrets, std::string_view key) {
  auto value = load_secret(secrets, key);
  if (!value) {
    log::warn(kLogTarget, "[accounts] Не удалось прочитать {}: {}", key, value.error());
    return std::nullopt;
  }
  return std::move(*value);
}

base::Status migrate_legacy_accounts(settings::SecretsStore& secrets) {
  auto existing = fetch_all_accounts();
  if (!existing) return std::unexpected(std::move(existing.error()));
  if (!existing->empty()) return {};

  const auto auth_type = load_setting("auth_type");
  const std::string wanted_type = auth_type && *auth_type ? **auth_type : "offline";
  const auto default_username = load_setting("default_username");
  const std::string old_name(default_username && *default_username ? base::trim_unicode(**default_username)
                                                                   : std::string_view());

  std::vector<MovedAccount> moved;
  for (auto* move : {&move_microsoft, &move_ely_by}) {
    auto account = move(secrets);
    if (!account) return std::unexpected(std::move(account.error()));
    if (*account) moved.push_back(std::move(**account));
  }
  if (!old_name.empty() || moved.empty()) {
    const std::string name = old_name.empty() ? "Player" : old_name;
    auto account = upsert_account("offline", name, offline_player_uuid(name), false);
    if (!account) return std::unexpected(std::move(account.error()));
    moved.push_back({"offline", account->id});
  }

  auto chosen = std::ranges::find(moved, wanted_type, &MovedAccount::account_type);
  if (chosen == moved.end()) chosen = moved.begin();
  if (auto activated = activate_account(chosen->id); !activated) return activated;
  log::info(kLogTarget, "[accounts] Перенесён аккаунт старой схемы ({} шт.), активен {}", moved.size(),
            chosen->id);
  return {};
}

}  // namespace corvane::accounts

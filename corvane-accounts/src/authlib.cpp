// SPDX-License-Identifier: MIT
#include "corvane/accounts/authlib.hpp"

#include <fmt/format.h>

#include <array>
#include <system_error>

#include "corvane/accounts/accounts.hpp"
#include "corvane/base/atomic_write.hpp"
#include "corvane/base/codec/codec.hpp"
#include "corvane/base/endpoints.hpp"
#include "corvane/base/hash.hpp"
#include "corvane/base/log.hpp"
#include "corvane/base/net.hpp"
#include "corvane/base/paths.hpp"
#include "corvane/base/utils.hpp"

namespace corvane::base::net {
template <>
struct JsonBody<accounts::GithubRelease> {
  static std::expected<accounts::GithubRelease, std::string> decode(std::string_view text) {
    return codec::from_json<accounts::GithubRelease>(text);
  }
};
}  // namespace corvane::base::net

namespace corvane::accounts {
namespace {

namespace fs = std::filesystem;
namespace log = base::log;

constexpr std::string_view kLogTarget = "corvane_lib::auth::elyby";
constexpr std::string_view kReleasePath = "/repos/yushijinhun/authlib-injector/releases/latest";

ElyByError agent_error(std::string detail) { return {ElyByErrorKind::AuthlibInjector, std::move(detail)}; }

// A cached jar: a regular file (not a folder or link) with content whose
// extension is "jar" in any letter case.
std::optional<fs::path> cached_jar(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    if (!base::equals_ignore_ascii_case(path.extension().string(), ".jar")) continue;
    std::error_code stat_ec;
    const fs::file_status status = fs::symlink_status(path, stat_ec);
    if (stat_ec || !fs::is_regular_file(status)) continue;
    const auto size = fs::file_size(path, stat_ec);
    if (!stat_ec && size > 0) return path;
  }
  return std::nullopt;
}

// The release's own digest of the asset, when it publishes one. Releases
// published before the code host began hashing assets carry none; those are
// taken as downloaded over the code host's TLS connection, with a warning.
ElyResult<void> check_digest(const GithubAsset& asset, const std::vector<std::uint8_t>& bytes) {
  if (!asset.digest) {
    log::warn(kLogTarget, "[ElyBy] Релиз не публикует контрольную сумму {}, проверка пропущена", asset.name);
    return {};
  }
  constexpr std::string_view kSha256 = "sha256:";
  if (!asset.digest->starts_with(kSha256)) {
    return std::unexpected(agent_error(fmt::format("неизвестный вид контрольной суммы: {}", *asset.digest)));
  }
  const std::string actual = base::hex_encode(sha256(bytes));
  if (!base::equals_ignore_ascii_case(std::string_view(*asset.digest).substr(kSha256.size()), actual)) {
    return std::unexpected(agent_error(fmt::format(
        "контрольная сумма authlib-injector.jar не совпадает с опубликованной ({})", *asset.digest)));
  }
  return {};
}

}  // namespace

ElyResult<fs::path> ensure_authlib_injector_jar() {
  const fs::path folder = base::authlib_injector_dir();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    return std::unexpected(agent_error(fmt::format("не удалось создать директорию кэша: {}", ec.message())));
  if (auto found = cached_jar(folder)) return std::move(*found);

  log::info(kLogTarget,
            "[ElyBy] authlib-injector.jar ещё не скачан, запрашиваю информацию о последнем релизе");
  auto release = base::net::get_json_with_retry<GithubRelease>(endpoint_base(base::endpoints::kCodeHostApi) +
                                                               std::string(kReleasePath));
  if (!release) {
    return std::unexpected(
        agent_error(fmt::format("не удалось получить информацию о последнем релизе authlib-injector: {}",
                                release.error().display())));
  }
  const GithubAsset* asset = nullptr;
  for (const GithubAsset& candidate : release->assets) {
    if (base::to_lower_unicode(candidate.name).ends_with(".jar")) {
      asset = &candidate;
      break;
    }
  }
  if (asset == nullptr) {
    return std::unexpected(agent_error("в последнем релизе authlib-injector не найден .jar файл"));
  }

  auto bytes = base::net::get_bytes_with_retry(asset->browser_download_url);
  if (!bytes) {
    return std::unexpected(
        agent_error(fmt::format("не удалось скачать authlib-injector.jar: {}", bytes.error().display())));
  }
  if (bytes->size() > kMaxAuthlibInjectorBytes) {
    return std::unexpected(agent_error(fmt::format(
        "скачанный authlib-injector.jar подозрительно велик ({} байт), отменено", bytes->size())));
  }
  if (auto checked = check_digest(*asset, *bytes); !checked)
    return std::unexpected(std::move(checked.error()));

  // The name comes from the release listing: only its last component is
  // used, and it must be a plain file name inside the cache folder.
  const std::string file_name = fs::path(asset->name).filename().string();
  if (!base::is_plain_file_name(file_name)) {
    return std::unexpected(agent_error(
        fmt::format("не удалось сохранить authlib-injector.jar: недопустимое имя файла '{}'", asset->name)));
  }
  const fs::path target = folder / file_name;
  if (auto written = base::write_file_atomic(target, std::span<const std::uint8_t>(*bytes)); !written) {
    return std::unexpected(
        agent_error(fmt::format("не удалось сохранить authlib-injector.jar: {}", written.error().display())));
  }
  log::info(kLogTarget, "[ElyBy] authlib-injector скачан и закэширован: {}", asset->name);
  return target;
}

base::Result<std::optional<std::string>> authlib_injector_jvm_arg() {
  auto active = get_active_account();
  if (!active) return std::unexpected(std::move(active.error()));
  if (!*active || (*active)->account_type != "ely_by") return std::optional<std::string>();

  auto jar = ensure_authlib_injector_jar();
  if (!jar) return std::unexpected(jar.error().to_launcher_error());
  auto base = elyby_server_base_url();
  if (!base) return std::unexpected(base.error().to_launcher_error());
  const std::string_view public_server =
      base::endpoints::default_endpoint(base::endpoints::kElyByAuth).value_or("");
  const std::string server = base::equals_ignore_ascii_case(*base, public_server)
                                 ? std::string(kElyByAgentShortName)
                                 : fmt::format("{}/api/authlib-injector", *base);
  return fmt::format("-javaagent:{}={}", jar->string(), server);
}

}  // namespace corvane::accounts

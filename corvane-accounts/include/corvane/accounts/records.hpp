// SPDX-License-Identifier: MIT
// The JSON records exchanged with the sign-in services (Microsoft's token
// endpoint, Xbox Live, the game services, the Ely.by server, the code host's
// release listing), and the cached game session of a Microsoft account. Each
// record follows its service's own key style.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/base/codec/describe.hpp"

namespace corvane::accounts {

// The cached game session of a Microsoft account, kept in the secrets store.
struct AccountCache {
  std::string username;
  std::string uuid;
  std::string access_token;
  std::int64_t expires_at = 0;  // Unix seconds
  bool operator==(const AccountCache&) const = default;
};
CORVANE_RECORD(AccountCache, "AccountCache", field(&AccountCache::username, "username"),
               field(&AccountCache::uuid, "uuid"), field(&AccountCache::access_token, "access_token"),
               field(&AccountCache::expires_at, "expires_at"))

// Microsoft's OAuth token endpoint reply.
struct MsaTokenResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
};
CORVANE_RECORD(MsaTokenResponse, "MsaTokenResponse", field(&MsaTokenResponse::access_token, "access_token"),
               field(&MsaTokenResponse::refresh_token, "refresh_token"))

// A game profile on the Ely.by server.
struct YggdrasilProfile {
  std::string id;
  std::string name;
  bool operator==(const YggdrasilProfile&) const = default;
};
CORVANE_RECORD(YggdrasilProfile, "YggdrasilProfile", field(&YggdrasilProfile::id, "id"),
               field(&YggdrasilProfile::name, "name"))

// The Ely.by server's reply to authenticate and refresh.
struct AuthenticateResponse {
  std::string accessToken;
  std::vector<YggdrasilProfile> availableProfiles;
  std::optional<YggdrasilProfile> selectedProfile;
};
CORVANE_RECORD(AuthenticateResponse, "AuthenticateResponse",
               field(&AuthenticateResponse::accessToken, "accessToken"),
               field(&AuthenticateResponse::availableProfiles, "availableProfiles").defaulted(),
               field(&AuthenticateResponse::selectedProfile, "selectedProfile").defaulted())

// The body of an Ely.by error reply.
struct YggdrasilErrorResponse {
  std::string error;
  std::optional<std::string> errorMessage;
};
CORVANE_RECORD(YggdrasilErrorResponse, "YggdrasilErrorResponse",
               field(&YggdrasilErrorResponse::error, "error"),
               field(&YggdrasilErrorResponse::errorMessage, "errorMessage").defaulted())

// One downloadable file of a code-host release. The code host publishes a
// "sha256:<hex>" digest for the files it hashed; older files have none.
struct GithubAsset {
  std::string name;
  std::string browser_download_url;
  std::optional<std::string> digest;
};
CORVANE_RECORD(GithubAsset, "GithubAsset", field(&GithubAsset::name, "name"),
               field(&GithubAsset::browser_download_url, "browser_download_url"),
               field(&GithubAsset::digest, "digest").defaulted())

struct GithubRelease {
  std::vector<GithubAsset> assets;
};
CORVANE_RECORD(GithubRelease, "GithubRelease", field(&GithubRelease::assets, "assets").defaulted())

// Xbox Live user authentication and XSTS authorisation replies.
struct XuiClaim {
  std::string uhs;
};
CORVANE_RECORD(XuiClaim, "XuiClaim", field(&XuiClaim::uhs, "uhs"))

struct DisplayClaims {
  std::vector<XuiClaim> xui;
};
CORVANE_RECORD(DisplayClaims, "DisplayClaims", field(&DisplayClaims::xui, "xui"))

struct XTokenResponse {
  std::string token;
  DisplayClaims display_claims;
};
CORVANE_RECORD(XTokenResponse, "XTokenResponse", field(&XTokenResponse::token, "Token"),
               field(&XTokenResponse::display_claims, "DisplayClaims"))

// The body of a refused XSTS request.
struct XstsErrorBody {
  std::optional<std::uint64_t> xerr;
};
CORVANE_RECORD(XstsErrorBody, "XstsErrorBody", field(&XstsErrorBody::xerr, "XErr"))

// The game services' login and profile replies.
struct McAuthResponse {
  std::string access_token;
  std::int64_t expires_in = 0;
};
CORVANE_RECORD(McAuthResponse, "McAuthResponse", field(&McAuthResponse::access_token, "access_token"),
               field(&McAuthResponse::expires_in, "expires_in"))

struct McProfileResponse {
  std::string id;
  std::string name;
};
CORVANE_RECORD(McProfileResponse, "McProfileResponse", field(&McProfileResponse::id, "id"),
               field(&McProfileResponse::name, "name"))

// The compact JSON text of a cache: the four keys in order, no white space.
// (Plain texts and an integer: the writer has nothing that can fail.)
std::string serialize_account_session(const AccountCache& cache);

// A profile id as a UUID in any standard text form (32 hexadecimal digits,
// hyphenated, in braces, or after "urn:uuid:"), re-written hyphenated and in
// lower case; the error describes what is wrong with the text.
std::expected<std::string, std::string> parse_uuid_text(std::string_view text);

// The profile of an Ely.by reply: `selectedProfile`, else the first available
// one. Gives (profile name, hyphenated lower-case UUID) or the reason it can't.
struct ChosenProfile {
  std::string name;
  std::string uuid;
  bool operator==(const ChosenProfile&) const = default;
};
std::expected<ChosenProfile, std::string> parse_profile_uuid(const AuthenticateResponse& reply);

}  // namespace corvane::accounts

// SPDX-License-Identifier: MIT
// Typed JSON fetch: one document by URL through the shared HTTP client under
// the default retry policy, decoded as the caller's type.
#pragma once

#include <string_view>

#include "corvane/base/net.hpp"

namespace corvane::download {

template <class T>
base::Result<T> fetch_json(std::string_view url) {
  return base::net::get_json_with_retry<T>(url);
}

}  // namespace corvane::download

// SPDX-License-Identifier: MIT
#include "corvane/db/rows/json_list.hpp"

#include "corvane/base/codec/codec.hpp"

namespace corvane::db {

namespace {

template <class T>
std::vector<T> parse_list_or_empty(std::string_view text) {
  auto parsed = base::codec::from_json<std::vector<T>>(text);
  return parsed ? std::move(*parsed) : std::vector<T>{};
}

template <class T>
Result<std::vector<T>> read_list_or_empty(const Row& row, int column) {
  auto text = row.get<std::string>(column);
  if (!text) return std::unexpected(std::move(text.error()));
  return parse_list_or_empty<T>(*text);
}

}  // namespace

std::vector<std::string> parse_json_text_list(std::string_view text) {
  return parse_list_or_empty<std::string>(text);
}

Result<std::vector<std::string>> read_json_text_list(const Row& row, int column) {
  return read_list_or_empty<std::string>(row, column);
}

std::vector<std::int64_t> parse_json_id_list(std::string_view text) {
  return parse_list_or_empty<std::int64_t>(text);
}

Result<std::vector<std::int64_t>> read_json_id_list(const Row& row, int column) {
  return read_list_or_empty<std::int64_t>(row, column);
}

}  // namespace corvane::db

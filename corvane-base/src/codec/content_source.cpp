// SPDX-License-Identifier: MIT
#include "corvane/base/codec/detail/content_source.hpp"

#include <fmt/format.h>

namespace corvane::base::codec::detail {

bool ContentSource::seq_finish(Seq& s, std::size_t fields) {
  auto total = s.node->seq.size();
  if (s.idx == total) return true;
  if (mode_ == Mode::Tree)
    return fail(fmt::format("invalid length {}, expected fewer elements in array", total));
  return fail(fmt::format("invalid length {}, expected {} element{} in sequence", total, fields,
                          fields == 1 ? "" : "s"));
}

bool ContentSource::enum_begin(EnumHead& head) {
  const Content& c = *cur_;
  if (c.kind == Kind::String) {
    head.name = head_of(c);
    head.payload = false;
    return true;
  }
  if (c.kind == Kind::Map) {
    if (c.map.size() != 1) return fail(invalid_value(head_of(c), null_text(), "map with a single key"));
    head.name = head_of(c.map[0].first);
    head.payload = true;
    cur_ = &c.map[0].second;
    return true;
  }
  return fail(invalid_type(head_of(c), null_text(), "string or map"));
}

bool ContentSource::check_struct_variant() {
  Scalar v = head_of(*cur_);
  // A parsed tree gives a struct variant its fields as an object only; a buffered
  // value also by position.
  if (v.kind == Kind::Map || (mode_ == Mode::Buffered && v.kind == Kind::Seq)) return true;
  return fail(invalid_type(v, null_text(), "struct variant"));
}

}  // namespace corvane::base::codec::detail

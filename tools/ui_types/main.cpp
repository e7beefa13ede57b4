// SPDX-License-Identifier: MIT
// Writes the page's TypeScript declarations of every command (its arguments
// and result) and every event (its payload), from the back end's own rows.
// The file is rewritten only when its text changes, so an unchanged back end
// does not rebuild the page.
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "corvane/base/atomic_write.hpp"
#include "corvane/base/codec/typescript.hpp"
#include "dispatch/dispatch.hpp"
#include "handle/events.hpp"

namespace {

std::string declarations() {
  using corvane::base::codec::ts_string_literal;
  corvane::base::codec::TsSchema schema;
  std::string commands = "export interface Commands {\n";
  for (const auto* row : corvane::app::program_commands().rows()) {
    commands += fmt::format("  {}: {};\n", row->name, row->signature(schema));
  }
  commands += "}\n";
  std::string events = "export interface Events {\n";
  std::string keyed = "export interface KeyedEvents {\n";
  for (const auto& table : corvane::app::event_tables()) {
    for (const auto& event : table) {
      (event.keyed ? keyed : events) +=
          fmt::format("  {}: {};\n", ts_string_literal(event.name), event.payload(schema));
    }
  }
  events += "}\n";
  keyed += "}\n";
  for (const auto& clash : schema.clashes())
    fmt::print(stderr, "ui_types: two different types are named {}; the second got a number\n", clash);
  return "// Generated at build time from the back end's command and event declarations.\n\n" +
         schema.declarations() + commands + "\n" + events + "\n" +
         "// Events whose name is the key below followed by an id (\"server-log:<instance id>\").\n" + keyed;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: corvane-ui-types <output .ts file>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string text = declarations();
  if (read_file(out) == text) return 0;
  std::error_code ec;
  std::filesystem::create_directories(out.parent_path(), ec);
  if (auto written = corvane::base::write_file_atomic(out, text); !written) {
    fmt::print(stderr, "ui_types: {}\n", written.error().display());
    return 1;
  }
  return 0;
}

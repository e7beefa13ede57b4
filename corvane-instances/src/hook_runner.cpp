// SPDX-License-Identifier: MIT
// Running one hook command: the shell, its environment, its time limit and
// the text of its failure.
#include <fmt/format.h>

#include "corvane/base/log.hpp"
#include "corvane/base/utils.hpp"
#include "corvane/instances/hooks.hpp"
#include "corvane/platform/process.hpp"

namespace corvane::instances {

namespace {

constexpr std::string_view kTarget = kHooksLogTarget;
constexpr std::size_t kTailCharacters = 2000;

// The last `count` characters of well-formed UTF-8 text.
std::string_view last_characters(std::string_view text, std::size_t count) {
  std::size_t pos = text.size();
  while (pos > 0 && count > 0) {
    --pos;
    // Continuation bytes (10xxxxxx) belong to the character that starts before them.
    if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) --count;
  }
  return text.substr(pos);
}

std::string trimmed_text(std::string_view bytes) {
  return std::string(base::trim_unicode(base::to_utf8_lossy(bytes)));
}

}  // namespace

std::string_view hook_kind_text(HookKind kind) {
  return kind == HookKind::PreLaunch ? "pre-launch" : "post-exit";
}

std::map<std::string, std::string> build_hook_env(const HookContext& context) {
  std::map<std::string, std::string> env;
  std::string dir = base::path_to_string_lossy(context.dir);
  env["INST_ID"] = context.id;
  env["INST_NAME"] = context.name;
  env["INST_DIR"] = dir;
  env["INST_MC_DIR"] = dir;
  if (context.java_path) env["INST_JAVA"] = base::path_to_string_lossy(*context.java_path);
  for (const auto& [name, value] : context.env) env[name] = value;
  return env;
}

std::string hook_output_tail(std::string_view stderr_bytes, std::string_view stdout_bytes) {
  std::string text = trimmed_text(stderr_bytes);
  if (text.empty()) text = trimmed_text(stdout_bytes);
  if (text.empty()) return {};
  return fmt::format(":\n{}", last_characters(text, kTailCharacters));
}

base::Status run_launch_hook(HookKind kind, std::string_view command, const HookContext& context,
                             std::chrono::seconds time_limit) {
  const std::string_view trimmed = base::trim_unicode(command);
  if (trimmed.empty()) return {};
  const std::string_view kind_text = hook_kind_text(kind);
  base::log::info(kTarget, "Выполняется {} хук: {}", kind_text, trimmed);

  platform::ProcessSpec spec = platform::shell_command(std::string(trimmed));
  spec.working_dir = context.dir;
  spec.env = build_hook_env(context);
  spec.stdout_mode = platform::Stdio::Pipe;
  spec.stderr_mode = platform::Stdio::Pipe;
  auto start_failed = [&](const base::IoError& e) {
    return std::unexpected(base::LauncherError::invalid_config(
        fmt::format("Не удалось запустить {} хук: {}", kind_text, e.message)));
  };
  auto child = platform::Child::spawn(spec);
  if (!child) return start_failed(child.error());
  auto output = child->wait_with_output(platform::Child::Clock::now() + time_limit);
  if (!output) {
    child->kill();
    return start_failed(output.error());
  }
  if (!output->status) {
    // The whole process group goes, so programs the shell started don't
    // outlive their hook.
    child->kill();
    return std::unexpected(base::LauncherError::invalid_config(
        fmt::format("{} хук не завершился за {} с и был прерван", kind_text, time_limit.count())));
  }
  if (!output->status->success()) {
    return std::unexpected(base::LauncherError::invalid_config(
        fmt::format("{} хук завершился с кодом {}{}", kind_text, output->status->code_or_minus_one(),
                    hook_output_tail(output->stderr_bytes, output->stdout_bytes))));
  }
  base::log::info(kTarget, "{} хук завершён успешно", kind_text);
  return {};
}

}  // namespace corvane::instances

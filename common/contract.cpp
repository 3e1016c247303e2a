#include "common/contract.h"

namespace common {

std::string ReadFileVersion(platform::Env& env) { return env.FileVersion(); }

std::string RegistryKeyPath(platform::Env& env) {
  return std::string(kRegistryKeyPrefix) + ReadFileVersion(env);
}

namespace {

constexpr std::string_view kCodeField = ":Pr_ID=";

}  // namespace

std::string FormatIdentification(std::string_view run_id, std::string_view tag,
                                 std::string_view code, std::string_view period_suffix) {
  std::string m;
  m.reserve(run_id.size() + tag.size() + code.size() + period_suffix.size() + 12);
  m.append(run_id).append(":").append(tag).append(kCodeField).append(code);
  if (tag == kTagVorlixDll) m.append(period_suffix).append("\r\n");
  return m;
}

std::string_view TrimControls(std::string_view text) {
  auto low = [](char c) { return static_cast<unsigned char>(c) < 33; };
  while (!text.empty() && low(text.front())) text.remove_prefix(1);
  while (!text.empty() && low(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<Identification> ParseIdentification(std::string_view text, std::string_view run_id,
                                                  std::string_view tag) {
  if (!text.starts_with(run_id)) return std::nullopt;
  text.remove_prefix(run_id.size());
  if (!text.starts_with(':')) return std::nullopt;
  text.remove_prefix(1);
  if (!text.starts_with(tag)) return std::nullopt;
  text.remove_prefix(tag.size());
  if (!text.starts_with(kCodeField)) return std::nullopt;
  const std::string_view rest = TrimControls(text.substr(kCodeField.size()));
  if (tag != kTagVorlixDll) return Identification{std::string(rest), {}};
  const std::size_t cut = rest.size() >= 2 ? rest.size() - 2 : 0;
  return Identification{std::string(rest.substr(0, cut)), std::string(rest.substr(cut))};
}

}  // namespace common

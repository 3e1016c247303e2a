// Test stand-in for the user's secret store: no protection at all, only a marker so that a value
// written by the real store is not mistaken for one of these.
#include <string.h>

#include "platform/secret_store.h"

namespace platform {
namespace {
constexpr std::string_view kMarker = "NATIVE-TEST-STAND-IN:";
}

// Both build their result in place: a short string moved into the optional would leave its bytes
// behind.
std::optional<std::string> ProtectSecret(std::string_view secret) {
  std::optional<std::string> out(std::in_place);
  out->reserve(kMarker.size() + secret.size());
  out->append(kMarker).append(secret);
  return out;
}

std::optional<std::string> UnprotectSecret(std::string_view protected_form) {
  if (protected_form.substr(0, kMarker.size()) != kMarker) return std::nullopt;
  return std::optional<std::string>(std::in_place, protected_form.substr(kMarker.size()));
}

void SecureZero(void* data, std::size_t size) { explicit_bzero(data, size); }

}  // namespace platform

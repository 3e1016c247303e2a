// The user's secret store on Windows: DPAPI in user scope, without any prompt.
// dpapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include <cstring>

#include "platform/secret_store.h"

namespace platform {
namespace {

// Frees a buffer that DPAPI allocated, wiping it first (it may hold the secret).
class DpapiBlob {
 public:
  DpapiBlob() = default;
  DpapiBlob(const DpapiBlob&) = delete;
  DpapiBlob& operator=(const DpapiBlob&) = delete;
  ~DpapiBlob() {
    if (blob.pbData) {
      SecureZeroMemory(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
  DATA_BLOB blob{};
};

DATA_BLOB In(std::string_view bytes) {
  DATA_BLOB b;
  b.cbData = static_cast<DWORD>(bytes.size());
  b.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  return b;
}

}  // namespace

std::optional<std::string> ProtectSecret(std::string_view secret) {
  if (secret.size() > 0x7fffffff) return std::nullopt;
  DATA_BLOB in = In(secret);
  DpapiBlob out;
  if (!CryptProtectData(&in, L"Orvantis", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out.blob)) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

std::optional<std::string> UnprotectSecret(std::string_view protected_form) {
  if (protected_form.empty() || protected_form.size() > 0x7fffffff) return std::nullopt;
  DATA_BLOB in = In(protected_form);
  DpapiBlob out;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.blob)) {
    return std::nullopt;
  }
  // Built in place: a short string moved into the optional would leave the secret behind.
  return std::optional<std::string>(std::in_place, reinterpret_cast<const char*>(out.blob.pbData),
                                    out.blob.cbData);
}

void SecureZero(void* data, std::size_t size) { SecureZeroMemory(data, size); }

}  // namespace platform

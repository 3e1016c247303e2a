#pragma once
// The registry of the current user (HKEY_CURRENT_USER on Windows). The native build has no
// registry; there the store is an in-memory map that lives as long as the process.

#include <memory>

#include "platform/env.h"

namespace platform {

std::unique_ptr<Registry> NewSystemRegistry();

}  // namespace platform

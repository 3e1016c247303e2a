#pragma once
// The local wall clock of the machine.

#include <memory>

#include "platform/env.h"

namespace platform {

std::unique_ptr<Clock> NewSystemClock();

}  // namespace platform

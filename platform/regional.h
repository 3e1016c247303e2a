#pragma once
// The user's regional formats: decimal separator, short date and long time. The native build
// uses '.', yyyy-mm-dd and hh:mm:ss.

#include <memory>

#include "platform/env.h"

namespace platform {

std::unique_ptr<Regional> NewSystemRegional();

}  // namespace platform

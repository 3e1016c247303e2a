#pragma once
// What the UDP listener makes of an identification datagram (read by common::ParseIdentification,
// common/contract.h; the name of its chart period by common::PeriodName): the captions of the
// stored day-cut rate (the date's is DayCutDateCaption, day_cut_date_caption.h). TForm1's receive
// and error handlers (listener.cpp) put these on the window.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace centre {

// The captions of lbldayCut_Rate and lblShowPrice_SW for a stored rate value: with a comma,
// item 0 and "ON" exactly when item 1 is "ON" (else "OFF"); without one, "0" and "OFF".
struct RateCaptions {
  std::string rate;
  std::string price_switch;
};
RateCaptions RateCaptionsOf(std::string_view value);

}  // namespace centre

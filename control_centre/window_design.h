#pragma once
// The design of the main window: every component with its kind, parent, place, size and state at
// creation. The Win32 window creates its controls from this table, and the test fake starts from
// it, so both begin in the same state.

#include <span>

#include "control_centre/centre_view.h"
#include "platform/env.h"

namespace centre {

enum class Kind {
  Window,
  CheckBox,
  Label,
  Edit,
  PageControl,
  Page,
  TrackBar,
  StatusBar,
  Button,
  ToggleButton,
  DatePicker,      // date only, drop-down calendar, leading zeros
  DateTimePicker,  // year, month, day and 24-hour hours and minutes, drop-down calendar
  Panel,           // raised inner and lowered outer bevel
  MenuItem,
  Timer,
  Udp,
};

struct ControlDesign {
  Ctl id;
  Kind kind;
  Ctl parent;        // Form, a page, a panel, or a menu item
  int x, y, w, h;    // left, top, width, height in the parent's client area; 0 × 0 sizes itself
  const char* text;  // caption or text, UTF-8
  bool checked = false;
  bool bold = false;
  Color color = kDefaultColor;       // background; kDefaultColor for none of its own
  Color text_color = kDefaultColor;  // kDefaultColor for the system's
};

inline constexpr int kClientWidth = 584;
inline constexpr int kClientHeight = 429;
inline constexpr int kTrackMin = 190;
inline constexpr int kTrackMax = 255;
inline constexpr int kTrackDesignPosition = 220;
inline constexpr char kDesignCaption[] = "Orvantis";
inline constexpr char kApplicationTitle[] = "orvantis";
inline constexpr char kStatusPrefix[] = "当前运行目录：";
inline constexpr Color kZeroPointHighlight = Rgb(248, 74, 24);

// Every component of the window in Ctl order, the window itself first.
std::span<const ControlDesign> WindowDesign();
const ControlDesign& DesignOf(Ctl c);

// The pickers' dates at creation.
platform::LocalTime DesignDateTime(Ctl picker);

}  // namespace centre

#pragma once
// A window for tests of the control centre's logic: it starts in the state of the window's design
// (control_centre/window_design.h), keeps every text, state, date and colour that the logic sets,
// records message boxes, answers Yes/No questions from a queue (No when the queue is empty), and
// raises the change events that the platform raises for changes made by the program.

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "control_centre/centre.h"
#include "control_centre/centre_view.h"
#include "control_centre/window_design.h"

namespace vx_test {

class FakeCentreView : public centre::CentreView {
 public:
  struct Box {
    enum class Kind { Message, MessageAt, Question, Error } kind;
    std::string caption;  // questions only
    std::string text;
    int x = 0, y = 0;  // MessageAt only
  };

  FakeCentreView() {
    for (const auto& d : centre::WindowDesign()) {
      auto& s = state_[Index(d.id)];
      s.text = d.text;
      s.checked = d.checked;
      s.color = d.color;
    }
    state_[Index(centre::Ctl::zeroPoint1)].time = centre::DesignDateTime(centre::Ctl::zeroPoint1);
    state_[Index(centre::Ctl::zpDateTime_dll)].time =
        centre::DesignDateTime(centre::Ctl::zpDateTime_dll);
    state_[Index(centre::Ctl::TrackBar1)].position = centre::kTrackDesignPosition;
  }

  // --- test controls ---------------------------------------------------------------------
  // Answers for the next AskYesNo calls, in order.
  void QueueAnswer(bool yes) { answers_.push_back(yes); }
  const std::vector<Box>& Boxes() const { return boxes_; }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> out;
    for (const auto& b : boxes_) out.push_back(b.text);
    return out;
  }
  void ClearBoxes() { boxes_.clear(); }
  centre::Ctl Focused() const { return focused_; }
  bool Closed() const { return closed_; }
  bool AlphaBlendOn() const { return alpha_blend_; }
  int ProcessMessagesCalls() const { return process_messages_calls_; }
  unsigned TimerInterval(centre::Ctl timer) const { return state_[Index(timer)].interval; }
  // Styles in the order they were set, for checks of a sequence.
  const std::vector<centre::FormStyle>& StyleHistory() const { return style_history_; }
  void SetWindowHandle(std::uintptr_t h) { handle_ = h; }
  // A user's action: raises the event as the window does.
  void UserFires(centre::Ctl c, centre::Event e) {
    if (events_) events_->Fire(c, e);
  }
  // The form's window coming up as the program brings it up: the form takes this view's events
  // and is created, then the form and its first page are shown.
  void Start(centre::TForm1& form) {
    SetEvents(&form);
    form.FormCreate();
    UserFires(centre::Ctl::Form, centre::Event::Show);
    UserFires(centre::Ctl::DayCut_Time, centre::Event::Show);
  }
  // A user's click on a check box or toggle: flips it and raises Change.
  void UserToggles(centre::Ctl c) { SetChecked(c, !Checked(c)); }
  // A user moving the track bar.
  void UserMovesTrackBar(int position) { SetPosition(centre::Ctl::TrackBar1, position); }
  // A user typing into an edit: the text, then the Change event.
  void UserTypes(centre::Ctl c, const std::string& text) {
    state_[Index(c)].text = text;
    UserFires(c, centre::Event::Change);
  }

  // --- CentreView ------------------------------------------------------------------------
  void SetEvents(centre::CentreEvents* events) override { events_ = events; }
  std::string Text(centre::Ctl c) override { return state_[Index(c)].text; }
  void SetText(centre::Ctl c, const std::string& utf8) override { state_[Index(c)].text = utf8; }
  bool Checked(centre::Ctl c) override { return state_[Index(c)].checked; }
  void SetChecked(centre::Ctl c, bool checked) override {
    auto& s = state_[Index(c)];
    if (s.checked == checked) return;
    s.checked = checked;
    if (c != centre::Ctl::OnTop) UserFires(c, centre::Event::Change);
  }
  void SetFocus(centre::Ctl c) override { focused_ = c; }
  platform::LocalTime DateTime(centre::Ctl c) override { return state_[Index(c)].time; }
  void SetDateTime(centre::Ctl c, const platform::LocalTime& t) override {
    state_[Index(c)].time = t;
  }
  // The last colour set (tests read it; the window has no such query).
  centre::Color ColorOf(centre::Ctl c) { return state_[Index(c)].color; }
  void SetColor(centre::Ctl c, centre::Color color) override { state_[Index(c)].color = color; }
  int Position(centre::Ctl c) override { return state_[Index(c)].position; }
  void SetPosition(centre::Ctl c, int position) override {
    auto& s = state_[Index(c)];
    if (c == centre::Ctl::TrackBar1) {
      position = std::max(centre::kTrackMin, std::min(centre::kTrackMax, position));
    }
    if (s.position == position) return;
    s.position = position;
    UserFires(c, centre::Event::Change);
  }
  // The shown page, and the user showing another one (Show of the page, then Change of the tab).
  centre::Tab CurrentTab() { return tab_; }
  void SetCurrentTab(centre::Tab tab) {
    if (tab_ == tab) return;
    tab_ = tab;
    UserFires(tab == centre::Tab::DayCut_Time ? centre::Ctl::DayCut_Time : centre::Ctl::VorlixDLL,
              centre::Event::Show);
    UserFires(centre::Ctl::VorlixTab, centre::Event::Change);
  }
  void SetAlphaBlend(bool on, int alpha) override {
    alpha_blend_ = on;
    alpha_ = alpha;
  }
  int Alpha() override { return alpha_; }
  centre::FormStyle Style() override { return style_; }
  void SetStyle(centre::FormStyle style) override {
    style_ = style;
    style_history_.push_back(style);
  }
  void StartTimer(centre::Ctl timer, unsigned interval_ms) override {
    state_[Index(timer)].interval = interval_ms;
    state_[Index(timer)].timer_on = true;
  }
  // Whether the program has started the timer (tests read it).
  bool TimerEnabled(centre::Ctl timer) { return state_[Index(timer)].timer_on; }
  void ShowMessage(const std::string& text) override {
    boxes_.push_back({Box::Kind::Message, "", text});
  }
  void ShowMessageAt(const std::string& text, int x, int y) override {
    boxes_.push_back({Box::Kind::MessageAt, "", text, x, y});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    boxes_.push_back({Box::Kind::Question, caption, text});
    if (answers_.empty()) return false;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
  }
  void ShowError(const std::string& text) override {
    boxes_.push_back({Box::Kind::Error, "", text});
  }
  void ProcessMessages() override { ++process_messages_calls_; }
  std::uintptr_t WindowHandle() override { return handle_; }
  void Close() override {
    UserFires(centre::Ctl::Form, centre::Event::Close);
    closed_ = true;
  }

 private:
  struct State {
    std::string text;
    bool checked = false;
    platform::LocalTime time;
    centre::Color color = centre::kDefaultColor;
    int position = 0;
    unsigned interval = 0;
    bool timer_on = false;
  };
  static std::size_t Index(centre::Ctl c) { return static_cast<std::size_t>(c); }

  std::array<State, centre::kCtlCount> state_;
  centre::CentreEvents* events_ = nullptr;
  std::deque<bool> answers_;
  std::vector<Box> boxes_;
  centre::Ctl focused_ = centre::Ctl::Form;
  centre::Tab tab_ = centre::Tab::DayCut_Time;
  bool alpha_blend_ = false;
  int alpha_ = 255;
  centre::FormStyle style_ = centre::FormStyle::Normal;
  std::vector<centre::FormStyle> style_history_;
  int process_messages_calls_ = 0;
  std::uintptr_t handle_ = 0x5150;
  bool closed_ = false;
};

}  // namespace vx_test

// A timer of a form: OnTimer every interval while enabled.
#pragma once

#include <string>

#include "ui/core/component.h"

namespace tuvora::ui {

struct TimerArgs {
  std::string name;
  unsigned interval = 1000;  // milliseconds
  bool enabled = true;
  std::string on_timer;
};

class Timer : public Component {
 public:
  Timer(Form& form, const TimerArgs& args);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned interval() const { return interval_; }
  unsigned id() const { return id_; }
  void set_id(unsigned id) { id_ = id; }

  NotifyHandler on_timer;
  // One tick, as the system's timer message gives it.
  void Tick();

 private:
  unsigned interval_;
  bool enabled_;
  unsigned id_ = 0;
};

}  // namespace tuvora::ui

/*
 * Holds a form timer's state, reports enable changes to the form and runs OnTimer on each tick.
 */
#include "ui/core/timer.h"

#include "ui/core/form.h"

namespace tuvora::ui {

Timer::Timer(Form& form, const TimerArgs& args)
    : Component(form, args.name), interval_(args.interval), enabled_(args.enabled) {
  Bind("OnTimer", args.on_timer, on_timer);
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  form().TimerStateChanged(*this);
}

void Timer::Tick() {
  if (!enabled_ || !on_timer) return;
  // The copy keeps the handler alive even if it reassigns on_timer.
  const NotifyHandler run = on_timer;
  RunGuarded([&] { run(*this); });
}

}  // namespace tuvora::ui

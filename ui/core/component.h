// Named parts of a form (controls, timers, menus) and the binding of their events
// to the form's published handlers by name.
#pragma once

#include <string>
#include <vector>

#include "ui/core/events.h"

namespace tuvora::ui {

class Form;

class Component {
 public:
  Component(Form& form, std::string name) : form_(form), name_(std::move(name)) {}
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  const std::string& name() const { return name_; }
  Form& form() const { return form_; }

  // One event slot waiting for its handler: the event's name, the handler's name,
  // and where the resolved handler goes.
  struct Binding {
    std::string event;
    std::string handler;
    std::function<bool(const Handler&)> assign;  // false: the handler has another kind
  };
  const std::vector<Binding>& bindings() const { return bindings_; }

 protected:
  // Records that event takes the published handler named handler_name (nothing when empty).
  template <typename Slot>
  void Bind(const char* event, const std::string& handler_name, Slot& slot) {
    if (handler_name.empty()) return;
    bindings_.push_back({event, handler_name, [&slot](const Handler& handler) {
                           if (const Slot* typed = std::get_if<Slot>(&handler)) {
                             slot = *typed;
                             return true;
                           }
                           if (const PlainHandler* plain = std::get_if<PlainHandler>(&handler)) {
                             slot = [run = *plain](auto&&...) { run(); };
                             return true;
                           }
                           return false;
                         }});
  }

 private:
  Form& form_;
  std::string name_;
  std::vector<Binding> bindings_;
};

}  // namespace tuvora::ui

#pragma once
// Shows the localized text of a key on the label of its object, and again
// whenever the language or the tables change. Without a key the label's own
// text is taken as the key.

#include <string>

#include "platform/engine/core/component.h"

namespace ostrel::ui {

class UILocalize : public Behaviour {
 public:
  std::string key;

  // True once the component has started (it localizes from then on).
  bool isStarted() const { return started_; }
  // The text shown.
  std::string value() const;
  void SetValue(const std::string& text);
  // Shows another key at once.
  virtual void SetKey(std::string newKey);
  virtual void OnLocalize();

 protected:
  // Counts as started without localizing now: a subclass that has shown its
  // own text keeps it through the start step.
  void MarkStarted() { started_ = true; }
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  bool started_ = false;
  int listener_ = 0;
};

}  // namespace ostrel::ui

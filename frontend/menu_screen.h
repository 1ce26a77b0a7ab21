#pragma once
// The shapes of the screens that hang off the title menu: a screen the
// transitioner shows and hides (collection, credits, options), and a page of
// the new-campaign wizard.

#include <functional>

#include "platform/engine/core/routine.h"

namespace ostrel {
class GameObject;
}

namespace MOSK::VARN {

class IMenuScreen {
 public:
  virtual ~IMenuScreen() = default;
  virtual ostrel::Routine CoroutineShow() = 0;
  virtual ostrel::Routine CoroutineHide() = 0;
  virtual ostrel::GameObject* Root() = 0;
};

// proceeded: Continue (true) or Back (false).
using MenuNavResultDelegate = std::function<void(bool proceeded)>;

class ISelectionMenu {
 public:
  virtual ~ISelectionMenu() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual ostrel::GameObject* Root() = 0;
};

}  // namespace MOSK::VARN

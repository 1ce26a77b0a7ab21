#pragma once
// Waits around a message popup. A busy popup refuses a message, so a message
// is shown once the popup is free and a refused one is tried again the next
// frame, never dropped.

#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "scenario/services.h"

namespace MOSK::VARN {

// Tries `show` (which returns whether the popup took the message) each time
// the popup is free, until it is taken. `goOn` is asked after each wait: false
// ends the routine without showing (the owner is gone). A null popup gets one
// try: the services report the missing popup and go on.
template <class GoOn, class ShowFn>
ostrel::Routine ShowWhenFree(IMessagePopup* popup, GoOn goOn, ShowFn show) {
  for (;;) {
    while (popup != nullptr && popup->IsShowingMessage()) co_await ostrel::NextFrame();
    if (!goOn()) co_return;
    if (show() || popup == nullptr) co_return;
    co_await ostrel::NextFrame();
  }
}

// A `goOn` for ShowWhenFree: true while the held object lives. The Ref must
// outlive the routine (a local of the awaiting routine does).
template <class T>
auto WhileAlive(const ostrel::Ref<T>& held) {
  return [&held] { return static_cast<bool>(held); };
}

inline ostrel::Routine WaitWhileShowing(IMessagePopup* popup) {
  while (popup != nullptr && popup->IsShowingMessage()) co_await ostrel::NextFrame();
}

}  // namespace MOSK::VARN

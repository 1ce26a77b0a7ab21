#pragma once
// Base of the components of which one copy at a time serves the whole game.
//
//   class GameData : public MOSK::Common::SingletonBehaviour<GameData> {
//     void Initialize() override;   // instead of Awake
//     void Shutdown() override;     // instead of OnDestroy
//   };
//
// One registration per concrete type. `Instance()` finds the first active copy
// in the loaded scenes when none is registered yet. A second copy removes its
// own component (not its object) when it is created, without `Initialize`.
// `Shutdown` runs for every destroyed copy, the removed second copies
// included, so an override must cope with a copy that never initialised
// (`IsRegisteredCopy()` tells which one it is).

#include <string>

#include "foundation/moskdebug.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/type_name.h"

namespace MOSK::Common {

template <typename T>
class SingletonBehaviour : public ostrel::Behaviour {
 public:
  // The registered copy; searches the loaded scenes when there is none (and
  // logs an error at each read that finds nothing). Null when none exists.
  static T* Instance() {
    if (!s_instance) s_instance = FindInstance();
    return s_instance.get();
  }

  // Whether a live copy is registered. Never searches and never logs.
  static bool IsInitialized() { return static_cast<bool>(s_instance); }

  // Runs once, for the copy that registers.
  virtual void Initialize() {}
  // Runs whenever a copy is destroyed.
  virtual void Shutdown() {}

  // The creation and destruction callbacks belong to the base.
  void Awake() final {
    T* self = static_cast<T*>(this);
    if (s_instance && s_instance.get() != self) {
      // Deferred even outside the frame loop: the engine is still inside this
      // component's Awake, so it cannot be freed here.
      ostrel::Object::Destroy(this);
      return;
    }
    s_instance = self;
    registered_ = true;
    Initialize();
  }

  void OnDestroy() final {
    if (s_instance.get() == static_cast<T*>(this)) s_instance.Reset();
    Shutdown();
  }

 protected:
  // True for the copy that registered (and ran Initialize).
  bool IsRegisteredCopy() const { return registered_; }

 private:
  static T* FindInstance() {
    T* found = ostrel::FindObjectOfType<T>();
    if (found == nullptr)
      MOSKDebug::LogError("Unable to find SingletonBehaviour of type " + ostrel::TypeName<T>());
    return found;
  }

  static inline ostrel::Ref<T> s_instance;
  bool registered_ = false;
};

}  // namespace MOSK::Common

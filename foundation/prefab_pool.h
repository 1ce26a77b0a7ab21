#pragma once
// A pool of inactive copies of one object template. Copies are handed out
// from the front of the available list and come back at its end, so the copy
// that has been available longest goes out first. When every copy is out the
// pool makes as many again and doubles its size if it may grow; otherwise it
// warns "Unable to spawn obj. Insufficient available" and gives nothing.
//
// Set Prefab, Size and GrowIfEmpty before the pool wakes (in a template or
// under a DeferredAwakeScope), or call Initialize after setting them.

#include <memory>
#include <vector>

#include "platform/engine/world/asset_fields.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace MOSK::Common {

class PrefabPool : public ostrel::Behaviour {
 public:
  std::shared_ptr<ostrel::ObjectTemplate> Prefab;
  // Copies made at creation; afterwards the capacity, doubled at each growth.
  int Size = 1;
  bool GrowIfEmpty = false;

  void Awake() override { Initialize(); }

  // Makes the first Size copies. Nothing when already done or without a template.
  void Initialize();
  bool IsInitialized() const { return _isInitialized; }

  // Copies currently handed out.
  int Count() const { return static_cast<int>(_spawnedItems.size()); }
  int AvailableCount() const { return static_cast<int>(_availableItems.size()); }

  // At the template's own world position and rotation.
  ostrel::GameObject* Spawn();
  ostrel::GameObject* Spawn(const ostrel::Vector3& position);
  ostrel::GameObject* Spawn(const ostrel::Vector3& position, const ostrel::Quaternion& rotation);

  // The T of the spawned copy, or null when nothing was spawned.
  template <typename T>
  T* Spawn() {
    return ComponentOf<T>(Spawn());
  }
  template <typename T>
  T* Spawn(const ostrel::Vector3& position) {
    return ComponentOf<T>(Spawn(position));
  }
  template <typename T>
  T* Spawn(const ostrel::Vector3& position, const ostrel::Quaternion& rotation) {
    return ComponentOf<T>(Spawn(position, rotation));
  }
  template <typename T>
  T* Spawn(float x, float y, float z, const ostrel::Quaternion& rotation) {
    return ComponentOf<T>(Spawn(ostrel::Vector3(x, y, z), rotation));
  }

  // Takes a spawned copy back: inactive, under the pool, with the template's
  // local pose, at the end of the available list. A copy that is not out (a
  // second return, or an object from elsewhere) is refused with a warning, so
  // no copy can be handed to two owners.
  void Return(ostrel::GameObject* object);
  void ReturnAll();

  // Copies in hand-out order (tests and diagnostics).
  std::vector<ostrel::GameObject*> AvailableItems() const;
  std::vector<ostrel::GameObject*> SpawnedItems() const;

 private:
  template <typename T>
  static T* ComponentOf(ostrel::GameObject* go) {
    return go != nullptr ? go->GetComponent<T>() : nullptr;
  }
  void MakeCopies(int count);
  void ResetCopy(ostrel::GameObject* copy);
  void DropDestroyed();

  std::vector<ostrel::Ref<ostrel::GameObject>> _availableItems;
  std::vector<ostrel::Ref<ostrel::GameObject>> _spawnedItems;
  bool _isInitialized = false;
};

// Fields in templates: "Prefab" ({"asset": "<template path>"}), "Size", "GrowIfEmpty".
OSTREL_FIELDS(PrefabPool, Prefab, Size, GrowIfEmpty)

}  // namespace MOSK::Common

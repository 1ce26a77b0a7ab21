/*
 * Keeps two lists of weak references, available and spawned, and moves each copy between them.
 * Initialize must succeed before a copy can be handed out; the shorter Spawn overloads all end in
 * the one taking position and rotation, which purges destroyed copies, grows if allowed and moves
 * the front copy across. Return moves it back through ResetCopy, the same step that prepares a new
 * copy, so a returned copy gets the same parent, pose and inactive state as a fresh one.
 */
#include "foundation/prefab_pool.h"

#include <algorithm>

#include "foundation/mosktools.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/transform.h"

namespace MOSK::Common {

void PrefabPool::Initialize() {
  // Without a template the flag stays false, so a later call, once Prefab is set, can still fill
  // the pool.
  if (_isInitialized || !Prefab) return;
  // A negative Size is clamped because the cast to size_t would turn it into a huge reservation;
  // MakeCopies then makes none for it.
  _availableItems.reserve(static_cast<size_t>(std::max(Size, 0)));
  _spawnedItems.reserve(static_cast<size_t>(std::max(Size, 0)));
  MakeCopies(Size);
  _isInitialized = true;
}

void PrefabPool::MakeCopies(int count) {
  for (int i = 0; i < count; ++i) {
    ostrel::GameObject* copy =
        ostrel::Instantiate(*Prefab, transform()->position(), ostrel::Quaternion::identity);
    if (copy == nullptr) continue;  // the template's builder failed (logged by the engine)
    ResetCopy(copy);
    _availableItems.emplace_back(copy);
  }
}

void PrefabPool::ResetCopy(ostrel::GameObject* copy) {
  copy->SetActive(false);
  const ostrel::ObjectTemplate::Node& root = Prefab->root();
  MOSKTools::SetParent(copy->transform(), transform(), root.position, root.rotation, root.scale);
}

// Removes references whose object was destroyed outside the pool. remove_if keeps the survivors in
// order, so the longest-available copy stays at the front.
void PrefabPool::DropDestroyed() {
  auto dead = [](const ostrel::Ref<ostrel::GameObject>& r) { return !r; };
  _availableItems.erase(std::remove_if(_availableItems.begin(), _availableItems.end(), dead), _availableItems.end());
  _spawnedItems.erase(std::remove_if(_spawnedItems.begin(), _spawnedItems.end(), dead), _spawnedItems.end());
}

ostrel::GameObject* PrefabPool::Spawn() {
  if (!Prefab) return Spawn(ostrel::Vector3::zero, ostrel::Quaternion::identity);
  return Spawn(Prefab->root().position, Prefab->root().rotation);
}

ostrel::GameObject* PrefabPool::Spawn(const ostrel::Vector3& position) {
  return Spawn(position, Prefab ? Prefab->root().rotation : ostrel::Quaternion::identity);
}

ostrel::GameObject* PrefabPool::Spawn(const ostrel::Vector3& position, const ostrel::Quaternion& rotation) {
  if (!_isInitialized) {
    ostrel::Debug::LogError("Unable to spawn obj. The pool has no template", this);
    return nullptr;
  }
  // Must come before the capacity check: a copy destroyed while out would otherwise still count
  // against Size.
  DropDestroyed();
  if (static_cast<int>(_spawnedItems.size()) >= Size) {
    if (!GrowIfEmpty) {
      ostrel::Debug::LogWarning("Unable to spawn obj. Insufficient available", this);
      return nullptr;
    }
    // The old Size is the number of copies to add, so it is doubled only afterwards. With Size 2
    // and both copies out, the third Spawn makes 2 more and Size becomes 4.
    MakeCopies(Size);
    Size *= 2;
  }
  // Room under Size does not prove that a copy exists: instantiation can fail and copies can be
  // destroyed. front() below needs a non-empty list.
  if (_availableItems.empty()) {
    ostrel::Debug::LogWarning("Unable to spawn obj. Insufficient available", this);
    return nullptr;
  }
  ostrel::GameObject* copy = _availableItems.front().get();
  // Posed while still inactive, so whatever runs on activation already sees the final position.
  copy->transform()->SetPositionAndRotation(position, rotation);
  copy->SetActive(true);
  _availableItems.erase(_availableItems.begin());
  _spawnedItems.emplace_back(copy);
  return copy;
}

void PrefabPool::Return(ostrel::GameObject* object) {
  if (object == nullptr || !object->IsAlive()) return;
  auto same = [object](const ostrel::Ref<ostrel::GameObject>& r) { return r.get() == object; };
  auto it = std::find_if(_spawnedItems.begin(), _spawnedItems.end(), same);
  if (it == _spawnedItems.end()) {
    const bool available = std::any_of(_availableItems.begin(), _availableItems.end(), same);
    ostrel::Debug::LogWarning(available ? "PrefabPool: " + object->name() + " was returned twice"
                                        : "PrefabPool: " + object->name() + " does not come from this pool",
                              this);
    return;
  }
  _spawnedItems.erase(it);
  ResetCopy(object);
  _availableItems.emplace_back(object);
}

void PrefabPool::ReturnAll() {
  // Each pass takes the front entry out of the list, directly or through Return, so the loop works
  // on a shrinking vector without keeping an iterator.
  while (!_spawnedItems.empty()) {
    ostrel::GameObject* first = _spawnedItems.front().get();
    if (first == nullptr) {
      _spawnedItems.erase(_spawnedItems.begin());  // destroyed while out
      continue;
    }
    Return(first);
  }
}

// Skips destroyed copies, so the result can be shorter than AvailableCount, which counts the raw
// entries.
std::vector<ostrel::GameObject*> PrefabPool::AvailableItems() const {
  std::vector<ostrel::GameObject*> out;
  for (const auto& r : _availableItems)
    if (r) out.push_back(r.get());
  return out;
}

std::vector<ostrel::GameObject*> PrefabPool::SpawnedItems() const {
  std::vector<ostrel::GameObject*> out;
  for (const auto& r : _spawnedItems)
    if (r) out.push_back(r.get());
  return out;
}

}  // namespace MOSK::Common

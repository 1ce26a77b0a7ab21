#pragma once
// A ring of copies of one object template that hands out the next copy in
// turn, without tracking which copies are in use. Copies are not activated
// when handed out. Subclasses customise ResetObject, StartNewObject and
// InitializePool.

#include <memory>
#include <vector>

#include "foundation/mosktools.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/core/type_name.h"

namespace MOSK::Common {

template <typename T>
class Pool : public ostrel::Behaviour {
 public:
  std::shared_ptr<ostrel::ObjectTemplate> _prefab;
  int _poolSize = 10;

  void Start() override {
    if (!_prefab) {
      ostrel::Debug::LogWarning("No prefab for pool", this);
      return;
    }
    if (_poolSize <= 0) {
      ostrel::Debug::LogWarning("Invalid Pool Size given", this);
      return;
    }
    _pool.assign(static_cast<size_t>(_poolSize), ostrel::Ref<T>());
    ostrel::GameObject* parent = ostrel::GameObject::Create(ostrel::Format("Pool Parent: {0}", ostrel::TypeName<T>()));
    parent->transform()->SetParent(transform(), false);
    _poolParent = parent;
    for (int i = 0; i < _poolSize; ++i) {
      ostrel::GameObject* clone = ostrel::Instantiate(*_prefab, transform()->position(), ostrel::Quaternion::identity);
      if (clone == nullptr) continue;
      T* copy = clone->GetComponent<T>();
      _pool[static_cast<size_t>(i)] = copy;
      ResetObject(copy);
    }
    _index = 0;
    InitializePool(parent);
  }

  void OnDestroy() override {
    for (auto& copy : _pool)
      if (copy) ostrel::Object::Destroy(copy.get());
    _pool.clear();
    _prefab.reset();
    _poolParent.Reset();
  }

  T* SpawnObject(const ostrel::Vector3& position, const ostrel::Quaternion& rotation) {
    return SpawnObjectFromPool(position, rotation);
  }

  // The next copy of the ring at the pose, or null when the pool never filled.
  T* SpawnObjectFromPool(const ostrel::Vector3& position, const ostrel::Quaternion& rotation) {
    if (_pool.empty()) return nullptr;
    _index = (_index + 1) % static_cast<int>(_pool.size());
    T* copy = _pool[static_cast<size_t>(_index)].get();
    if (copy != nullptr) {
      copy->transform()->SetPositionAndRotation(position, rotation);
      StartNewObject(copy);
    }
    return copy;
  }

  void ResetPool() {
    for (auto& copy : _pool)
      if (copy) ResetObject(copy.get());
  }

  // Under the pool parent at its origin with scale one.
  virtual void ResetObject(T* copy) {
    if (copy == nullptr || !_poolParent) return;
    copy->transform()->SetParent(_poolParent->transform(), true);
    copy->transform()->SetLocalPosition(ostrel::Vector3::zero);
    copy->transform()->SetLocalScale(ostrel::Vector3::one);
  }
  virtual void StartNewObject(T* /*copy*/) {}
  virtual void InitializePool(ostrel::GameObject* /*poolParent*/) {}

  // Tests and diagnostics.
  int index() const { return _index; }
  ostrel::GameObject* poolParent() const { return _poolParent.get(); }
  T* At(int i) const { return _pool[static_cast<size_t>(i)].get(); }
  int size() const { return static_cast<int>(_pool.size()); }

 protected:
  std::vector<ostrel::Ref<T>> _pool;
  int _index = 0;
  ostrel::Ref<ostrel::GameObject> _poolParent;
};

}  // namespace MOSK::Common

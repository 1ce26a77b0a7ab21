/*
 * Gives each object a process-wide id and a shared life record whose back pointer, cleared on
 * destruction, empties its handles.
 */
#include "platform/engine/core/object.h"

#include <atomic>

namespace ostrel {
namespace {
std::atomic<int64_t> g_next_instance_id{1};
}

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : name_(std::move(name)),
      instance_id_(g_next_instance_id.fetch_add(1)),
      life_(std::make_shared<detail::ObjectLife>()) {
  life_->object = this;
}

Object::~Object() { life_->object = nullptr; }

}  // namespace ostrel

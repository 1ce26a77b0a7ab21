#pragma once
// A reference context for copies made in memory: writing a reference records
// the object and gives {"object": "#<n>"}; reading it back in the same
// context assigns that same object at once. Used to copy actions through
// their field data without losing the objects they point at.

#include <string>
#include <vector>

#include "platform/engine/io/reflection.h"

namespace ostrel::graphs::detail {

class ObjectKeepingContext : public ReferenceContext {
 public:
  void ReadReference(Request request) override {
    const Json* id = request.json.is_object() && request.json.contains("object") ? &request.json["object"] : nullptr;
    if (id == nullptr || !id->is_string()) throw JsonError(request.path, "malformed object reference");
    const std::string text = id->get<std::string>();
    if (text.size() < 2 || text[0] != '#') {
      throw JsonError(request.path, "object reference \"" + text + "\" outside an object template");
    }
    size_t index = 0;
    try {
      index = std::stoul(text.substr(1));
    } catch (...) {
      throw JsonError(request.path, "malformed object reference");
    }
    if (index >= objects_.size()) throw JsonError(request.path, "malformed object reference");
    Object* target = objects_[index].get();
    if (target == nullptr) return;  // gone meanwhile: stays empty
    if (!request.assign(target)) throw JsonError(request.path, "object is not a " + request.wanted_name);
  }

  Json WriteReference(const Object* target) const override {
    objects_.emplace_back(const_cast<Object*>(target));
    std::string id(1, '#');
    id += std::to_string(objects_.size() - 1);
    return Json{{"object", id}};
  }

 private:
  mutable std::vector<Ref<Object>> objects_;
};

}  // namespace ostrel::graphs::detail

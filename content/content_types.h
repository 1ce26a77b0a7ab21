#pragma once
// Field kinds of the content files besides the engine's built-in ones:
//   LocKey         a localization key, stored as a JSON string. A type of its
//                   own so that tools can find every key of a model.
//   ContentRef<T>   a link to another content asset, stored as that asset's
//                   name (null for an empty entry). While the loader reads the
//                   files it collects the links and resolves them once every
//                   file is read, so assets may point at each other. Outside a
//                   load (a copy of an asset) the name is looked up at once
//                   among the assets of the current content set.

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"

namespace MOSK::Common {

struct LocKey : std::string {
  using std::string::string;
  LocKey() = default;
  LocKey(const std::string& s) : std::string(s) {}  // NOLINT: implicit like a string
  LocKey(std::string&& s) : std::string(std::move(s)) {}  // NOLINT
  const std::string& str() const { return *this; }
};

// Where model links go while content is read.
class ContentLinks {
 public:
  struct Link {
    std::string name;       // the target asset's name
    std::string path;       // JSON path of the field, for messages
    const std::type_info* type = nullptr;
    std::string typeName;   // dotted name of the wanted type
    // Stores the target when it is of the wanted type; false when it is not.
    std::function<bool(ostrel::Object*)> assign;
  };

  virtual ~ContentLinks() = default;
  virtual void Add(Link link) = 0;

  // The collector of this thread's load, else the default (the current
  // content set), else null (the link stays empty).
  static ContentLinks* Current();
  static void SetDefault(ContentLinks* links);
  static ContentLinks* Default();

  class Scope {
   public:
    explicit Scope(ContentLinks* links);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ContentLinks* previous_;
  };
};

template <class T>
class ContentRef : public ostrel::Ref<T> {
 public:
  ContentRef() = default;
  ContentRef(std::nullptr_t) {}  // NOLINT
  ContentRef(T* target) : ostrel::Ref<T>(target) {}  // NOLINT
  ContentRef(const ostrel::Ref<T>& ref) : ostrel::Ref<T>(ref) {}  // NOLINT

  // The authored name (kept when the name did not resolve).
  const std::string& authoredName() const { return name_; }
  void SetAuthoredName(std::string name) { name_ = std::move(name); }

  ContentRef& operator=(T* target) {
    ostrel::Ref<T>::operator=(ostrel::Ref<T>(target));
    name_.clear();
    return *this;
  }

 private:
  std::string name_;
};

}  // namespace MOSK::Common

template <>
struct ostrel::JsonCodec<MOSK::Common::LocKey> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const MOSK::Common::LocKey& key) { return Json(key.str()); }
  static void Read(const Json& json, MOSK::Common::LocKey& key, const std::string& path) {
    std::string text;
    json_detail::ReadString(json, text, path);
    key = MOSK::Common::LocKey(std::move(text));
  }
};

template <class T>
struct ostrel::JsonCodec<MOSK::Common::ContentRef<T>> {
  static constexpr FieldKind kind = FieldKind::Custom;

  static Json Write(const MOSK::Common::ContentRef<T>& ref) {
    if (T* target = ref.get()) return Json(target->name());
    if (!ref.authoredName().empty()) return Json(ref.authoredName());
    return Json(nullptr);
  }

  static void Read(const Json& json, MOSK::Common::ContentRef<T>& ref, const std::string& path) {
    ref = MOSK::Common::ContentRef<T>();
    if (json.is_null()) return;
    if (!json.is_string()) ThrowJsonTypeError(path, "asset name (string) or null", json);
    std::string name = json.get<std::string>();
    if (name.empty()) return;
    ref.SetAuthoredName(name);
    MOSK::Common::ContentLinks* links = MOSK::Common::ContentLinks::Current();
    if (links == nullptr) return;
    MOSK::Common::ContentRef<T>* target = &ref;
    MOSK::Common::ContentLinks::Link link;
    link.name = std::move(name);
    link.path = path;
    link.type = &typeid(T);
    link.typeName = TypeName<T>();
    link.assign = [target](ostrel::Object* object) {
      T* typed = dynamic_cast<T*>(object);
      if (typed == nullptr) return false;
      std::string keep = target->authoredName();
      *target = MOSK::Common::ContentRef<T>(typed);
      target->SetAuthoredName(std::move(keep));
      return true;
    };
    links->Add(std::move(link));
  }
};

#pragma once
// Generic holders of the SDK: a value or an error, a builder that validates
// before it makes its target, and a plain pair.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KelvaneNet::Utils {

template <typename T, typename U>
class Either {
 public:
  Either(T value, std::optional<U> error) : _value(std::move(value)), _error(std::move(error)) {}

  static Either newWithValue(T value) { return Either(std::move(value), std::nullopt); }
  static Either newWithError(U error) { return Either(T{}, std::move(error)); }

  const T& Value() const { return _value; }
  // None when there is no error.
  const std::optional<U>& Error() const { return _error; }
  bool HasError() const { return _error.has_value(); }

 private:
  T _value;
  std::optional<U> _error;
};

template <typename T, typename U>
class Tuple {
 public:
  Tuple() = default;
  Tuple(T item1, U item2) : Item1(std::move(item1)), Item2(std::move(item2)) {}
  T Item1{};
  U Item2{};
};

// A builder of T. T makes itself from its builder through a private
// constructor taking `const typename T::Builder&` (the concrete builder, which
// derives from Builder<T>) and befriends Builder<T>.
template <typename T>
class Builder {
 public:
  class BuilderErrors {
   public:
    BuilderErrors(std::string badField, std::string reason) : badField(std::move(badField)), reason(std::move(reason)) {}
    std::string ToString() const {
      return "'" + badField + "' field is badly formatted. The reason is '" + reason + "'";
    }
    friend bool operator==(const BuilderErrors&, const BuilderErrors&) = default;

    std::string badField;
    std::string reason;
  };
  using Result = Either<std::shared_ptr<T>, std::vector<BuilderErrors>>;

  virtual ~Builder() = default;

  // The errors, or none when the builder is valid.
  virtual std::optional<std::vector<BuilderErrors>> Validate() const = 0;

  Result Build(bool mustValidate = true) const {
    if (mustValidate) {
      if (auto errors = Validate()) return Result::newWithError(std::move(*errors));
    }
    const auto* concrete = dynamic_cast<const typename T::Builder*>(this);
    if (!concrete) return Result::newWithValue(nullptr);
    return Result::newWithValue(std::shared_ptr<T>(new T(*concrete)));
  }
};

}  // namespace KelvaneNet::Utils

#pragma once
// The errors the foundation raises for programming errors (a null argument, a
// missing file where one is required). Each keeps the platform's wording so
// that callers and logs read the same as everywhere else in the game.

#include <stdexcept>
#include <string>

namespace MOSK::Common {

// An argument that must be given was not ("Value cannot be null. (Parameter 'filepath')").
class ArgumentNullException : public std::invalid_argument {
 public:
  explicit ArgumentNullException(const std::string& paramName)
      : std::invalid_argument("Value cannot be null. (Parameter '" + paramName + "')"),
        param_name_(paramName) {}
  const std::string& paramName() const { return param_name_; }

 private:
  std::string param_name_;
};

// An argument outside what the operation accepts.
class ArgumentException : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// An operation was given an object that is not there.
class NullReferenceException : public std::runtime_error {
 public:
  NullReferenceException() : std::runtime_error("Object reference not set to an instance of an object.") {}
  using std::runtime_error::runtime_error;
};

// Base of the file-system errors.
class IOException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message is the one the operation documents (for example "<path> not found.").
class FileNotFoundException : public IOException {
 public:
  using IOException::IOException;
};

class DirectoryNotFoundException : public IOException {
 public:
  using IOException::IOException;
};

// An operation or value the object does not support ("Invalid uri:...").
class NotSupportedException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

}  // namespace MOSK::Common

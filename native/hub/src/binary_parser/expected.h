/*
 * Lets a reader return its result or an error message through one type, with the optional alone
 * deciding which it is.
 */
#pragma once

// A value or a failure description, for the readers under the parsers.

#include <optional>
#include <string>
#include <utility>

namespace hub::binary_parser {

// A type of its own, so that Expected<std::string> can tell a message from a value.
struct Failure {
  std::string message;
};

// Check ok() before using * or ->, which need a value; error() is empty on success. The
// constructors are implicit so that functions can return a plain value or a Failure.
template <class T>
class Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  Expected(Failure failure) : failure_(std::move(failure.message)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return failure_; }

 private:
  std::optional<T> value_;
  std::string failure_;
};

}  // namespace hub::binary_parser

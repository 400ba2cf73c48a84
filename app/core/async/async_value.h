#pragma once

// The state of a value that arrives later: loading, data or error.

#include <QString>

#include <exception>
#include <optional>
#include <variant>

namespace korvel {

template <class T>
class AsyncValue {
 public:
  struct Loading {
    bool operator==(const Loading&) const = default;
  };
  struct Error {
    std::exception_ptr error;
    QString message;
    bool operator==(const Error& other) const { return error == other.error && message == other.message; }
  };

  static AsyncValue loading() { return AsyncValue(Loading{}); }
  static AsyncValue data(T value) { return AsyncValue(std::move(value)); }
  static AsyncValue failure(std::exception_ptr error, QString message) {
    return AsyncValue(Error{std::move(error), std::move(message)});
  }

  bool isLoading() const { return std::holds_alternative<Loading>(value_); }
  bool hasData() const { return std::holds_alternative<T>(value_); }
  bool hasError() const { return std::holds_alternative<Error>(value_); }

  // The value when the state holds data.
  std::optional<T> value() const {
    if (const T* v = std::get_if<T>(&value_)) return *v;
    return std::nullopt;
  }
  const Error* error() const { return std::get_if<Error>(&value_); }

  // Compared alternative by alternative: the defaulted comparison visits the
  // variant through a table that GCC 12 reads as touching every alternative's
  // members, and it then warns that an error's exception may be uninitialised.
  bool operator==(const AsyncValue& other) const {
    if (value_.index() != other.value_.index()) return false;
    if (const T* v = std::get_if<T>(&value_)) return *v == *std::get_if<T>(&other.value_);
    if (const Error* e = std::get_if<Error>(&value_)) return *e == *std::get_if<Error>(&other.value_);
    return true;
  }

 private:
  template <class V>
  explicit AsyncValue(V v) : value_(std::move(v)) {}
  std::variant<Loading, T, Error> value_;
};

}  // namespace korvel

#pragma once
// The converter's one error channel: a value or the German message that
// explains why there is none.

#include <optional>
#include <string>
#include <utility>

namespace pixtra::convert {

class Status {
 public:
  Status() = default;
  static Status Fail(std::string message) { return Status(std::move(message)); }
  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}
  bool failed_ = false;
  std::string message_;
};

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}            // NOLINT: implicit by design
  Result(Status failure) : message_(failure.message()) {}  // NOLINT
  bool ok() const { return value_.has_value(); }
  const std::string& message() const { return message_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  Status status() const { return ok() ? Status() : Status::Fail(message_); }

 private:
  std::optional<T> value_;
  std::string message_;
};

}  // namespace pixtra::convert

#pragma once
// The error codes that file routines answer, shared by host and page, and the
// small result type they come back in. Routines never throw: a failure is a
// value the caller passes on or turns into a record's `error`.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace qb {

enum class FileError : std::uint8_t {
  CannotRead,
  TooBig,
  NotText,
  OtherEncoding,
  CannotWrite,
  FileExists,
  FolderExists,
  ReadOnly,
  ChangedOnDisk,
  FolderGone,
  NotFound,
};

// The snake_case word the page compares ("cannot_read", "file_exists", ...).
std::string_view error_code(FileError error);

// A value or the code of why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(FileError error) : error_(error) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

  // Meaningful only when !ok().
  FileError error() const { return error_; }

 private:
  std::optional<T> value_;
  FileError error_ = FileError::CannotWrite;
};

// Success with nothing to carry, or the code of the failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(FileError error) : error_(error) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  FileError error() const { return *error_; }

 private:
  std::optional<FileError> error_;
};

}  // namespace qb

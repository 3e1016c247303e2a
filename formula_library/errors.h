#pragma once
// Errors raised inside the library. Each carries the class name that log lines and status texts
// show ("TOP Exception: " + class name + " - " + message).

#include <stdexcept>
#include <string>

namespace vorlix {

class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* ClassName() const noexcept = 0;
};

// A text that should be a number is not one.
class EConvertError : public LibraryError {
 public:
  using LibraryError::LibraryError;
  static constexpr char kName[] = "EConvertError";
  const char* ClassName() const noexcept override { return kName; }
};

// A registry value could not be read (for instance it is not text).
class ERegistryException : public LibraryError {
 public:
  using LibraryError::LibraryError;
  static constexpr char kName[] = "ERegistryException";
  const char* ClassName() const noexcept override { return kName; }
};

// A floating-point value that has no integer (not a number, infinite, out of range).
class EInvalidOp : public LibraryError {
 public:
  using LibraryError::LibraryError;
  static constexpr char kName[] = "EInvalidOp";
  const char* ClassName() const noexcept override { return kName; }
};

// An item that a list (a parameter value's comma list) does not have.
class EStringListError : public LibraryError {
 public:
  using LibraryError::LibraryError;
  static constexpr char kName[] = "EStringListError";
  const char* ClassName() const noexcept override { return kName; }
};

// A series that the call needs is absent.
class EArgumentNilException : public LibraryError {
 public:
  using LibraryError::LibraryError;
  static constexpr char kName[] = "EArgumentNilException";
  const char* ClassName() const noexcept override { return kName; }
};

// The class name shown for any exception caught at an export's top level.
std::string ExceptionClassName(const std::exception& e);

// "TOP Exception: " + class name + " - " + message: how an export's top level reports a failure.
std::string TopExceptionText(const std::exception& e);

}  // namespace vorlix

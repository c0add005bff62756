// Run errors: a numbered failure raised instead of a result.
#pragma once

#include <exception>

namespace tamor {

// The error numbers the run reports; their meanings are in the manual.
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceFailure = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// Thrown by a failing operation; caught where the handler in force is.
class RunError : public std::exception {
 public:
  explicit RunError(int number) : number_(number) {}
  int number() const { return number_; }
  const char* what() const noexcept override { return "run error"; }

 private:
  int number_;
};

}  // namespace tamor

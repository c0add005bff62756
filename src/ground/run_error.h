// Run errors: a numbered failure raised instead of a result.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tamor {

// The error numbers the run reports; their meanings are in the manual.
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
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

// Where a run error came from, for the operator: each part is known where the
// failure is met (the disk knows the path, the operation and the system's
// reason; a phase knows its file and record) and is empty where it is not.
struct ErrorContext {
  std::string file;       // the file the run was working on
  long record = 0;        // the record of that file, counted from 1; 0: none
  std::string operation;  // what the run was doing, or what it found wrong
  std::string reason;     // the system's own words for the failure
};

// Thrown by a failing operation; caught where the handler in force is.
class RunError : public std::exception {
 public:
  explicit RunError(int number) : number_(number) {}
  RunError(int number, ErrorContext context) : number_(number), context_(std::move(context)) {}
  int number() const { return number_; }
  const ErrorContext& context() const { return context_; }
  const char* what() const noexcept override { return "run error"; }

  // Adds what the caller knows where the failure itself did not say it: a
  // file or record already named stays as it is.
  RunError& AddFile(const std::string& file) {
    if (context_.file.empty()) context_.file = file;
    return *this;
  }
  RunError& AddRecord(long record) {
    if (context_.record == 0) context_.record = record;
    return *this;
  }
  // Says where in the file the failure lies: "type mark" becomes "type mark
  // in the gate's info text"; with no operation yet, `where` is the operation.
  RunError& AddWhere(const std::string& where) {
    context_.operation = context_.operation.empty() ? where : context_.operation + " " + where;
    return *this;
  }
  // A word for the operator after the error number: what the name typed
  // may have meant.
  RunError& AddHint(const std::string& hint) {
    hint_ = hint;
    return *this;
  }
  const std::string& hint() const { return hint_; }

 private:
  int number_;
  ErrorContext context_;
  std::string hint_;
};

}  // namespace tamor

// Run errors: a numbered failure raised instead of a result.
#pragma once

#include <exception>
#include <optional>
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

// The exit status of a program whose failure may pass when it is made again
// later (EX_TEMPFAIL of sysexits.h): a lock that another run held too long.
inline constexpr int kTemporaryFailureStatus = 75;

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
  // A failure that may pass when the run is made again later (the lock
  // held by another run): the program's exit status says so.
  RunError& MarkTemporary() {
    temporary_ = true;
    return *this;
  }
  bool temporary() const { return temporary_; }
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
  bool temporary_ = false;
  std::string hint_;
};

// Runs `operation` and gives what it gives; its run error is raised again
// naming `file`, where the failure itself named no file.
template <typename Operation>
decltype(auto) NamingFile(const std::string& file, Operation&& operation) {
  try {
    return operation();
  } catch (const RunError& e) {
    throw RunError(e).AddFile(file);
  }
}

// Runs `operation`, and gives the run error it raised (none where it
// completed): for a caller to whom that failure is an outcome to show, not
// the end of its work.
template <typename Operation>
std::optional<RunError> CaughtRunError(Operation&& operation) {
  try {
    operation();
  } catch (const RunError& e) {
    return e;
  }
  return std::nullopt;
}

// Runs one operation with the ignoring handler in force: its run error is dropped,
// as if the operation had done nothing. FatalHandler is back in force after.
template <typename Operation>
void WithIgnoreHandler(Operation&& operation) {
  try {
    operation();
  } catch (const RunError&) {
  }
}

}  // namespace tamor

/*
 * Builds a one-line account of a run error from its context, number and hint. WhatFailed joins the
 * known parts, falling back on ErrorMeaning; DiagnosticLine puts the program's name in front and
 * passes the whole through ControlCodesShown. WhatFailed alone leaves control codes as they are.
 */
#include "report/diagnostic_line.h"

#include <vector>

namespace tamor {

namespace {

// "file not found" for 53 and so on; "unknown error" for a number not raised.
std::string_view ErrorMeaning(int number) {
  switch (number) {
    case err::kIllegalFunctionCall:
      return "illegal function call";
    case err::kOverflow:
      return "overflow";
    case err::kOutOfMemory:
      return "out of memory";
    case err::kTypeMismatch:
      return "type mismatch";
    case err::kFileNotFound:
      return "file not found";
    case err::kDeviceFailure:
      return "device failure";
    case err::kDiskFull:
      return "disk full";
    case err::kBadRecordNumber:
      return "bad record number";
    case err::kBadFileName:
      return "bad file name";
    case err::kTooManyFiles:
      return "too many files";
    case err::kDeviceUnavailable:
      return "device unavailable";
    case err::kPermissionDenied:
      return "permission denied";
    case err::kDiskNotReady:
      return "disk not ready";
    case err::kDiskMediaError:
      return "disk-media error";
    case err::kPathFileAccess:
      return "path/file access error";
    case err::kPathNotFound:
      return "path not found";
    default:
      return "unknown error";
  }
}

}  // namespace

std::string DiagnosticLine(const RunError& error, std::string_view program) {
  std::string line(program);
  line += ": ";
  // The name is joined on first, so that its control codes are shown too, as are those of the
  // file, reason and hint.
  return ControlCodesShown(line + WhatFailed(error));
}

std::string ControlCodesShown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 128 up are negative and would pass for codes below 32
    // without the cast.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      shown += '<';
      shown += std::to_string(code);
      shown += '>';
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string WhatFailed(const RunError& error) {
  const ErrorContext& c = error.context();
  std::string where = c.file;
  // Record 0 stands for none. The blank in front is left out when there is no file: "record 3",
  // but "mess.ext record 3".
  if (c.record != 0) where += (where.empty() ? "record " : " record ") + std::to_string(c.record);
  std::vector<std::string> parts;
  for (const std::string& part : {where, c.operation, c.reason}) {
    if (!part.empty()) parts.push_back(part);
  }
  // A place alone does not say what went wrong, so the meaning is added even when the file is
  // known: "mess.ext: file not found (error 53)".
  if (c.operation.empty() && c.reason.empty()) parts.emplace_back(ErrorMeaning(error.number()));
  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) line += ": ";
    line += parts[i];
  }
  line += " (error " + std::to_string(error.number()) + ")";
  if (!error.hint().empty()) line += "; " + error.hint();
  return line;
}

}  // namespace tamor

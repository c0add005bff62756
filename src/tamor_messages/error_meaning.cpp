#include "tamor_messages/error_meaning.h"

#include "run/run_error.h"

namespace tamor::tamor_messages {

std::string_view ErrorMeaning(int number) {
  switch (number) {
    case err::kIllegalFunctionCall: return "illegal function call";
    case err::kOverflow: return "overflow";
    case err::kTypeMismatch: return "type mismatch";
    case err::kFileNotFound: return "file not found";
    case err::kDeviceFailure: return "device failure";
    case err::kDiskFull: return "disk full";
    case err::kBadRecordNumber: return "bad record number";
    case err::kBadFileName: return "bad file name";
    case err::kTooManyFiles: return "too many files";
    case err::kDeviceUnavailable: return "device unavailable";
    case err::kPermissionDenied: return "permission denied";
    case err::kDiskNotReady: return "disk not ready";
    case err::kDiskMediaError: return "disk-media error";
    case err::kPathFileAccess: return "path/file access error";
    case err::kPathNotFound: return "path not found";
    default: return "unknown error";
  }
}

}  // namespace tamor::tamor_messages

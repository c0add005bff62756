#include "platform/disk.h"

#include "run/run_error.h"

namespace tamor {

std::optional<Disk::Handle> Disk::OpenIfExists(const std::string& name, OpenMode mode) {
  try {
    return Open(name, mode);
  } catch (const RunError& e) {
    if (e.number() == err::kFileNotFound) return std::nullopt;
    throw;
  }
}

bool Disk::RemoveIfExists(const std::string& name) {
  try {
    Remove(name);
    return true;
  } catch (const RunError& e) {
    if (e.number() == err::kFileNotFound) return false;
    throw;
  }
}

}  // namespace tamor

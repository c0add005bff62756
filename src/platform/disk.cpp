/*
 * Gives the wording and the refusals of the run's file rules, and what a Disk does where an
 * implementation overrides nothing. The two IfExists calls turn a missing file alone into a plain
 * result and let other failures through. The default queries answer with nothing, and the default
 * checks simply return, which stands for no objection.
 */
#include "platform/disk.h"

#include "ground/run_error.h"

namespace tamor {

const char* OpenText(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return "open for reading";
    case OpenMode::kReadWrite:
    case OpenMode::kCreateMissing:
      return "open for writing";
    case OpenMode::kCreateTruncate:
      return "create";
  }
  return "open";
}

void Refuse(const std::string& name, const char* operation, const char* why) {
  throw RunError(err::kPathFileAccess, ErrorContext{name, 0, operation, why});
}

// The number alone does not settle it, as every Refuse raises the same one; the reason tells the
// kinds apart.
bool NamesNoRegularFile(const RunError& e) {
  return e.number() == err::kPathFileAccess &&
         (e.context().reason == kADirectory || e.context().reason == kNotARegularFile);
}

void Disk::UseDirectory(const std::string& /*name*/) {}

void Disk::SpellAlike(const std::string& /*a*/, const std::string& /*b*/) {}

std::string Disk::PathShown(Handle /*h*/) { return {}; }

std::optional<FileId> Disk::IdentityOf(Handle /*h*/) { return std::nullopt; }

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

// An exception leaving a noexcept function would end the program, so whatever Close throws is
// swallowed here.
void Disk::CloseAfterFailure(Handle h) noexcept {
  try {
    Close(h);
  } catch (...) {
    // The failure before the close is the one to report.
  }
}

void Disk::Truncate(Handle, std::uint64_t) {
  // Raising, not returning, keeps a caller from taking the file as shortened.
  Refuse("", "shorten", "this disk cannot shorten a file");
}

std::vector<std::string> Disk::Spellings(const std::string&) { return {}; }

void Disk::CheckOpen(const std::string&, OpenMode, bool) {}

void Disk::CheckRemove(const std::string&) {}

void Disk::LookAheadOfWriting(const std::string&, bool) {}

}  // namespace tamor

// A file's identity on a Windows system, from an open handle: what tells
// two names of one file (hard links, other spellings, short names) apart
// from two files.
#pragma once

namespace tamor {

// The volume serial number and the 128-bit file id, or the 64-bit file
// index where the system gives no 128-bit id.
struct FileIdentity {
  unsigned long long volume = 0;
  unsigned char id[16] = {};
  bool wide_id = false;
};

// The identity of the open file `file` (a HANDLE); false where the system
// tells none (both ids 0, as some network servers give).
bool IdentityOf(void* file, FileIdentity* identity);

// Whether the two open files are one file; false where either has no
// identity.
bool SameFile(void* a, void* b);

}  // namespace tamor

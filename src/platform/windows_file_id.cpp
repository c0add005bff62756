/*
 * Reads a file's identity from its open handle, by the 128-bit id or else the older 64-bit index,
 * and compares two handles by it.
 */
#include "platform/windows_file_id.h"

#include <windows.h>

#include <cstring>

namespace tamor {

bool IdentityOf(void* file, FileIdentity* identity) {
  static const unsigned char kZero[16] = {};
  FILE_ID_INFO id_info{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id_info, sizeof id_info)) {
    static_assert(sizeof id_info.FileId.Identifier == sizeof identity->id);
    std::memcpy(identity->id, id_info.FileId.Identifier, sizeof identity->id);
    // An all-zero id counts as none and falls through to the index.
    if (std::memcmp(identity->id, kZero, sizeof kZero) != 0) {
      identity->volume = id_info.VolumeSerialNumber;
      identity->wide_id = true;
      return true;
    }
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  if (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0) return false;
  identity->volume = info.dwVolumeSerialNumber;
  std::memset(identity->id, 0, sizeof identity->id);
  const unsigned long long index =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  // Lowest byte first: index 0x0102 gives id[0] = 2, id[1] = 1, the rest zero.
  for (int i = 0; i < 8; ++i) identity->id[i] = static_cast<unsigned char>(index >> (8 * i));
  identity->wide_id = false;
  return true;
}

// False also when either identity can't be read; comparing wide_id keeps a zero-padded index from
// matching a 128-bit id.
bool SameFile(void* a, void* b) {
  FileIdentity x, y;
  return IdentityOf(a, &x) && IdentityOf(b, &y) && x.volume == y.volume && x.wide_id == y.wide_id &&
         std::memcmp(x.id, y.id, sizeof x.id) == 0;
}

}  // namespace tamor

/*
 * Gives tests scratch directories and moves whole files in and out of strings. A TempDir claims
 * its directory in the constructor, hands out the path as a string, and opens up and deletes the
 * tree in its destructor. The file functions need only a path and throw when they fail, while the
 * destructor drops its errors, since it must not throw.
 */
#include "support/temp_files.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tamor::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("tamor-test-" + std::to_string(random()));
    std::error_code taken;
    // False means that the name exists or that the system refused it; either way another random
    // name is tried, so an existing directory is not taken over.
    if (fs::create_directory(candidate, taken)) {
      fs::permissions(candidate, fs::perms::owner_all);  // this user's only
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Files and directories that a test left read-only or closed are opened
  // up so that they go too; links are not followed out of the directory.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // permissions() follows a link by default and would change the mode of its target.
    if (it->is_symlink(ignored)) continue;
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tamor::testing

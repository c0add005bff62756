// The sample game shipped in examples/sample_game, made from the record helpers.
#pragma once

#include <map>
#include <string>

namespace tamor::testing {

// File name (lower case, as on a POSIX host) to contents.
std::map<std::string, std::string> SampleGameFiles();

}  // namespace tamor::testing

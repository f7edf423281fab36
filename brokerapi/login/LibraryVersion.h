#pragma once
// The library's version text, as the version check compares it with the server's required
// version: comma-separated numbers ("1,0,0,1"). It is the build's, fixed at compile time (the
// Windows file's version block has no counterpart here); tests may replace it.
#include <string>

namespace vexa {

std::string LibraryVersion();
void SetLibraryVersionForTesting(std::string version);  // empty restores the build's

}  // namespace vexa

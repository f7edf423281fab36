#pragma once
// Where the running program and a loaded library live, in place of GetModuleFileName: the product
// finds its files (configuration, the libraries it loads, the programs it starts) beside them. Any
// thread. Both are absolute; empty when the system cannot tell.
#include <filesystem>

namespace ovp {

// The folder of the running executable (/proc/self/exe), read once.
std::filesystem::path ProgramFolder();
// The folder of the executable or shared library that holds the given address: a library passes
// the address of one of its own functions or objects to find its own folder.
std::filesystem::path ModuleFolder(const void* addressInModule);

}  // namespace ovp

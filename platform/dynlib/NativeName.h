#pragma once
// The one place that turns the system's Windows file names into their Linux form: a module
// "X.dll" is "libX.so" in the same folder, a program "X.exe" is "X", and '\' separators become
// '/'. The extension matches without case (".DLL"); folders, other names and the file name's
// own case are left as they are. Pure functions, any thread.
#include <string>
#include <string_view>

namespace ovp {

// Any file name or path: the module and program rules for ".dll" and ".exe", others unchanged.
//   "..\Common\X.dll" -> "../Common/libX.so"    "OVE1.exe" -> "OVE1"    "Login.ini" -> "Login.ini"
std::string NativeFilePath(std::string_view windowsPath);
// A module as the system loads it: a name without an extension is a module too ("OVCommDEC" ->
// "libOVCommDEC.so"), as the Windows loader adds ".dll" to such a name.
std::string NativeModulePath(std::string_view windowsPath);
// A program as the system starts it: "X.exe" and "X" are both "X".
std::string NativeProgramPath(std::string_view windowsPath);

}  // namespace ovp

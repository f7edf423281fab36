#pragma once
// Message boxes of the engine, through the platform's dialog service, titled with the program's
// name. Main thread; never under the engine mutex (the box waits for the user).
#include <string>

namespace ove {

int EngineMessageBox(const std::string& text, unsigned type);

}  // namespace ove

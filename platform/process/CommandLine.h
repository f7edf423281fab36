#pragma once
// Splitting a command-line text the way Windows programs split theirs (CommandLineToArgvW and the
// C runtime), for commands the system builds as one text ("%s/OVE1 %s %d %d %d"). The result goes
// to StartProgram as an argument vector: nothing is ever handed to a shell. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace ovp {

// Rules: blanks (space, tab) separate arguments; double quotes group blanks into one argument;
// 2n backslashes before a quote give n backslashes and the quote groups, 2n+1 give n backslashes
// and a literal quote; other backslashes are literal; "" inside quotes is a literal quote. The
// first token (the program) ends at the next blank, or when quoted at the next quote, with no
// escapes, as Windows reads a program path.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace ovp

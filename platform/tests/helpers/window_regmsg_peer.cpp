// Peer of test_window_registered: registers each name of its command line and prints
// "name=number" per line, so the test can compare the numbers another process gets.
//   window_regmsg_peer [--rotate N] name...     registers the names starting from the N-th
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/Window.h"

int main(int argc, char** argv)
{
    int first = 1;
    size_t rotate = 0;
    if (argc > 2 && std::strcmp(argv[1], "--rotate") == 0) {
        rotate = std::stoul(argv[2]);
        first = 3;
    }
    std::vector<std::string> names(argv + first, argv + argc);
    std::vector<unsigned> numbers(names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        size_t i = (k + rotate) % names.size();
        numbers[i] = ovp::RegisterWindowMessage(names[i]);
    }
    for (size_t i = 0; i < names.size(); ++i)
        std::printf("%s=%u\n", names[i].c_str(), numbers[i]);
    return 0;
}

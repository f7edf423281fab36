// A second process writing settings: "ini_writer <file> <section> <count>" sets keys k0..k<count-1>
// of the section, each to its number, as fast as it can; exits 1 when a write failed.
#include <cstdlib>
#include <string>

#include "platform/files/IniFile.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i)
        if (!ovp::IniFile::WriteString(argv[1], argv[2], "k" + std::to_string(i), std::to_string(i)))
            return 1;
    return 0;
}

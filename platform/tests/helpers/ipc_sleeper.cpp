// Does nothing until killed, or exits at once with the code given:  ipc_sleeper [exit code]
#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 1)
        return std::atoi(argv[1]);
    for (;;)
        ::pause();
}

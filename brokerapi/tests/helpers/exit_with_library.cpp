// Loads the broker library and ends the process with it still loaded, as a caller that never
// unloads it does:  exit_with_library <libVexaAPI.so> stack|static
// "stack": the application object ends before the process does; "static": it ends among the
// static objects, after the library's own. Any fault of the library's end shows as the
// sanitizers' report and a failed exit code.
#include <QApplication>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool asStatic = std::string(argv[2]) == "static";
    std::unique_ptr<QApplication> onStack;
    if (asStatic)
        static QApplication app(argc, argv);
    else
        onStack = std::make_unique<QApplication>(argc, argv);
    if (!dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    return 0;
}

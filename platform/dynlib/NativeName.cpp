/*
 * Splits a path at its last separator, rewrites the file name by its extension and puts the folder
 * back in front, so a folder with a dot in its name does not affect the result.
 */
#include "platform/dynlib/NativeName.h"

#include "platform/text/TextCompare.h"

namespace ovp {
namespace {

struct Split {
    std::string folder;  // with its trailing '/', or empty
    std::string name;
};

Split SplitPath(std::string_view windowsPath)
{
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {{}, path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix)
{
    // Strictly longer, so a name that is only the suffix does not match: ".dll" stays ".dll"
    // instead of becoming "lib.so".
    return s.size() > suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string ModuleName(std::string_view base)
{
    return "lib" + std::string(base) + ".so";
}

}  // namespace

std::string NativeFilePath(std::string_view windowsPath)
{
    Split p = SplitPath(windowsPath);
    if (EndsWithNoCase(p.name, ".dll"))
        return p.folder + ModuleName(std::string_view(p.name).substr(0, p.name.size() - 4));
    if (EndsWithNoCase(p.name, ".exe"))
        return p.folder + p.name.substr(0, p.name.size() - 4);
    return p.folder + p.name;
}

std::string NativeModulePath(std::string_view windowsPath)
{
    Split p = SplitPath(windowsPath);
    // Any dot counts as an extension, so "a.b" goes on to the general rule and stays "a.b". So
    // does a path ending in a separator, whose empty name must not become "lib.so".
    if (!p.name.empty() && p.name.find('.') == std::string::npos)
        return p.folder + ModuleName(p.name);
    return NativeFilePath(windowsPath);
}

std::string NativeProgramPath(std::string_view windowsPath)
{
    return NativeFilePath(windowsPath);
}

}  // namespace ovp

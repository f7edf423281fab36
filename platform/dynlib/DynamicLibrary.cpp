#include "platform/dynlib/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace ovp {
namespace {

// A function of this library, whose address names the file it was loaded from.
void InThisLibrary() {}

}  // namespace

DynamicLibrary::~DynamicLibrary()
{
    close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), error_(std::move(other.error_))
{}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::open(const std::filesystem::path& absolutePath)
{
    close();
    error_.clear();
    path_ = absolutePath;
    if (!absolutePath.is_absolute()) {
        error_ = "cannot load \"" + absolutePath.string() + "\": not an absolute path";
        return false;
    }
    // RTLD_NOW: a missing symbol shows at load, not at the first call; RTLD_LOCAL: two modules
    // exporting the same function names (the stand-ins and the real ones) do not collide.
    handle_ = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = ::dlerror();
        error_ = "cannot load \"" + absolutePath.string() + "\": " + (reason ? reason : "unknown reason");
        return false;
    }
    return true;
}

bool DynamicLibrary::openBesidePlatform(const char* fileName)
{
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&InThisLibrary), &self) == 0 || !self.dli_fname) {
        close();
        path_ = fileName;
        error_ = std::string("cannot load \"") + fileName + "\": the platform library's own folder is unknown";
        return false;
    }
    return open(std::filesystem::absolute(self.dli_fname).parent_path() / fileName);
}

void DynamicLibrary::close()
{
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::symbol(const char* name)
{
    if (!handle_) {
        error_ = std::string("cannot resolve \"") + name + "\": no library loaded";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) {
        const char* reason = ::dlerror();
        error_ = std::string("cannot resolve \"") + name + "\" in \"" + path_.string() +
                 "\": " + (reason ? reason : "symbol is null");
        return nullptr;
    }
    return address;
}

}  // namespace ovp

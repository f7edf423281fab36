#pragma once
// A shared library loaded by absolute path, in place of LoadLibrary/GetProcAddress/FreeLibrary.
// Only absolute paths are loaded: a bare or relative name would let the loader search folders
// that the system never meant (LD_LIBRARY_PATH, the current folder). The object owns the
// handle; symbols it hands out are valid until it is closed or destroyed. One thread at a time
// uses the object; the functions it resolved may be called from any thread.
#include <filesystem>
#include <string>

namespace ovp {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library (closing one loaded before). False with error() set on failure.
    bool open(const std::filesystem::path& absolutePath);
    // Loads the library of that file name from the platform library's own folder, where the
    // libraries it loads on first use stand (the HTML view, the keyring, the network).
    bool openBesidePlatform(const char* fileName);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // The symbol's address, or nullptr with error() set.
    void* symbol(const char* name);
    template <typename Function>
    Function function(const char* name)
    {
        return reinterpret_cast<Function>(symbol(name));
    }

    // What went wrong last, for a log line: the path or symbol and the loader's reason.
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    void* handle_ = nullptr;
    std::filesystem::path path_;
    std::string error_;
};

}  // namespace ovp

#pragma once
// A folder of this process under the temporary folder, <temp>/<prefix><pid>: made fresh (what a
// dead process of the same pid left there goes first), for this user alone, and removed with everything in it when the
// object is destroyed, by this process only (a forked child that exits leaves it be). Kept in a
// static, it lasts as long as the test or benchmark program.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace ovp::test {

class ProcessFolder {
public:
    explicit ProcessFolder(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~ProcessFolder()
    {
        std::error_code ignored;
        if (::getpid() == owner_)
            std::filesystem::remove_all(path_, ignored);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    pid_t owner_ = ::getpid();
};

}  // namespace ovp::test

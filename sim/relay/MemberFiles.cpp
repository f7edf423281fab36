/*
 * Turns a member number and a file name into a path under one of two folders, reading from both
 * but writing only under the keep folder. A read returns the whole file as bytes, and a missing
 * file looks the same to the caller as an empty one. The two paths never change after
 * construction.
 */
#include "sim/relay/MemberFiles.h"

#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

MemberFiles::MemberFiles(std::filesystem::path fixtures, std::filesystem::path keep)
    : fixtures_(std::move(fixtures)), keep_(std::move(keep))
{}

bool MemberFiles::Known(int member) const
{
    return fixtures_.empty() || std::filesystem::is_directory(fixtures_ / std::to_string(member));
}

std::string MemberFiles::Fixture(int member, const char* name) const
{
    if (fixtures_.empty())
        return {};
    return ReadFile(fixtures_ / std::to_string(member) / name);
}

std::string MemberFiles::Kept(int member, const char* name) const
{
    return ReadFile(keep_ / std::to_string(member) / name);
}

void MemberFiles::Keep(int member, const char* name, const std::string& text) const
{
    const std::filesystem::path file = keep_ / std::to_string(member) / name;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path part = file.string() + ".part";
    {
        // The inner block closes the stream, and so flushes the text, before the rename below.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return;
    }
    std::filesystem::rename(part, file, ec);
}

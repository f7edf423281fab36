#pragma once
// A fixture for the file tests: a folder of the test's own, fresh for each test and removed after
// it, and the one file in it that the test writes and reads whole.
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

class ScratchFileTest : public ::testing::Test {
protected:
    // The folder is <temp>/<folderPrefix><pid>; the file in it is fileName.
    ScratchFileTest(std::string folderPrefix, std::string fileName)
        : folderPrefix_(std::move(folderPrefix)), fileName_(std::move(fileName))
    {}
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / (folderPrefix_ + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        file_ = dir_ / fileName_;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The file's bytes; none when it cannot be opened.
    std::optional<std::string> Get() const
    {
        std::ifstream in(file_, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The file's bytes; empty when it cannot be opened.
    std::string Read() const { return Get().value_or(std::string()); }
    void Put(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }

    std::filesystem::path dir_;
    std::filesystem::path file_;

private:
    std::string folderPrefix_;
    std::string fileName_;
};

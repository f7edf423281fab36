#include "platform/testing/main/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ovp::test {
namespace {

// Takes `--name=value` out of argv; empty when absent.
std::string TakeOption(int& argc, char** argv, std::string_view name)
{
    const std::string prefix = "--" + std::string(name) + "=";
    std::string value;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = argv[i] + prefix.size();
        else
            argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return value;
}

// A test's source as the compiler named it: a path, also when the file was included into a
// unit of several files. `file` is a bare name.
bool WrittenIn(const ::testing::TestInfo& test, std::string_view file)
{
    const std::string_view path = test.file() ? test.file() : "";
    return path == file ||
           (path.size() > file.size() && path.ends_with(file) && path[path.size() - file.size() - 1] == '/');
}

void ForEachTest(const std::function<void(const ::testing::TestInfo&)>& visit)
{
    const auto& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const auto& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
            visit(*suite.GetTestInfo(t));
    }
}

std::string FullName(const ::testing::TestInfo& test)
{
    return std::string(test.test_suite_name()) + "." + test.name();
}

}  // namespace

int ApplyTestFileOptions(int& argc, char** argv)
{
    const std::string file = TakeOption(argc, argv, "test_file");
    const std::string files = TakeOption(argc, argv, "check_test_files");
    if (!files.empty()) {
        std::vector<std::string> named;
        std::stringstream list(files);
        for (std::string one; std::getline(list, one, ',');)
            named.push_back(one);
        int unclaimed = 0;
        ForEachTest([&](const ::testing::TestInfo& test) {
            for (const auto& one : named)
                if (WrittenIn(test, one))
                    return;
            std::fprintf(stderr, "%s (%s) is written in none of the program's test files\n", FullName(test).c_str(),
                         test.file());
            ++unclaimed;
        });
        return unclaimed == 0 ? 0 : 1;
    }
    // A filter given on the command line is narrower and stands: a developer's, or the one test a
    // death test's child (the program again) is started for.
    if (file.empty() || GTEST_FLAG_GET(filter) != "*")
        return -1;
    std::string filter;
    ForEachTest([&](const ::testing::TestInfo& test) {
        if (WrittenIn(test, file))
            filter += (filter.empty() ? "" : ":") + FullName(test);
    });
    if (filter.empty()) {
        std::fprintf(stderr, "no test of this program is written in %s\n", file.c_str());
        return 1;
    }
    GTEST_FLAG_SET(filter, filter);
    return -1;
}

}  // namespace ovp::test

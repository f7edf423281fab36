// The engine's token file: what a restarted user interface trusts, and what it refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/session/EngineTokenFile.h"

namespace ov {
namespace {
namespace fs = std::filesystem;

TEST(EngineTokenFile, NewTokensAreLongAndDifferent)
{
    const auto a = EngineTokenFile::NewToken();
    const auto b = EngineTokenFile::NewToken();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
}

TEST(EngineTokenFile, ParseTable)
{
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"123\nabc\n", true},
        {"123\nabc", false},          // no end of line
        {"123\nabc\nmore\n", false},  // trailing text
        {"x1\nabc\n", false},
        {"0\nabc\n", false},
        {"\nabc\n", false},
        {"123\n\n", false},
        {"123\nab c\n", false},
        {"123\n" + std::string(257, 'a') + "\n", false},
        {"99999999999\nabc\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineTokenFile::Parse(c.text).has_value(), c.ok) << c.text;
}

TEST(EngineTokenFile, WriteReadRemove)
{
    const int member = 4711;
    ASSERT_TRUE(EngineTokenFile::Write(member, {::getpid(), "secret-1"}));
    struct stat st {};
    ASSERT_EQ(::lstat(EngineTokenFile::PathFor(member).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto e = EngineTokenFile::Read(member);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->pid, ::getpid());
    EXPECT_EQ(e->token, "secret-1");

    // Another engine's file is not removed by this one.
    EngineTokenFile::Remove(member, ::getpid() + 1);
    EXPECT_TRUE(fs::exists(EngineTokenFile::PathFor(member)));
    EngineTokenFile::Remove(member, ::getpid());
    EXPECT_FALSE(fs::exists(EngineTokenFile::PathFor(member)));
    EXPECT_FALSE(EngineTokenFile::Read(member));
}

TEST(EngineTokenFile, RefusesWhatIsNotPrivateOrAlive)
{
    const int member = 4712;
    const auto path = EngineTokenFile::PathFor(member);
    // Readable by the group.
    ASSERT_TRUE(EngineTokenFile::Write(member, {::getpid(), "t"}));
    ::chmod(path.c_str(), 0640);
    EXPECT_FALSE(EngineTokenFile::Read(member));
    fs::remove(path);
    // A symlink to a private file.
    const auto target = path.parent_path() / "elsewhere";
    std::ofstream(target) << ::getpid() << "\nt\n";
    ::chmod(target.c_str(), 0600);
    fs::create_symlink(target, path);
    EXPECT_FALSE(EngineTokenFile::Read(member));
    fs::remove(path);
    fs::remove(target);
    // A FIFO under the name never blocks the reader.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(EngineTokenFile::Read(member));
    fs::remove(path);
    // A pid that no longer runs.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(EngineTokenFile::Write(member, {child, "t"}));
    EXPECT_FALSE(EngineTokenFile::Read(member));
    fs::remove(path);
}

}  // namespace
}  // namespace ov

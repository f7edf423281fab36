// Whole-file replacement: the new file appears at once with the mode asked for, and a failure at
// any step leaves the old file as it was, with no temporary file behind.
#include "platform/files/AtomicFile.h"
#include "platform/tests/ScratchFileTest.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using ovp::AtomicFile;

class AtomicFileTest : public ScratchFileTest {
protected:
    AtomicFileTest() : ScratchFileTest("atomic-test-", "config.dat") {}

    mode_t Mode(const fs::path& p) const
    {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    void WriteOld() { ASSERT_FALSE(AtomicFile::Replace(file_, "old content", 0644)); }
};

TEST_F(AtomicFileTest, FileGetsTheContentAndExactlyTheModeAsked)
{
    struct Case {
        mode_t umaskValue;
        mode_t mode;
    } cases[] = {{022, 0600}, {022, 0644}, {077, 0644}, {0, 0600}};
    for (const Case& c : cases) {
        mode_t saved = ::umask(c.umaskValue);
        std::error_code ec = AtomicFile::Replace(file_, "secret bytes", c.mode);
        ::umask(saved);
        ASSERT_FALSE(ec) << ec.message();
        EXPECT_EQ(Read(), "secret bytes");
        EXPECT_EQ(Mode(file_), c.mode) << "umask " << std::oct << c.umaskValue;
    }
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, ReplacingSwapsTheWholeFileAndTheTemporaryIsPrivate)
{
    WriteOld();
    struct stat before {};
    ::stat(file_.c_str(), &before);

    AtomicFile f(file_, ovp::kPrivateFileMode);
    ASSERT_FALSE(f.error());
    ASSERT_TRUE(f.write("new "));
    // While it is written, the old file is whole and the new one is readable by its owner only.
    EXPECT_EQ(Read(), "old content");
    for (const auto& e : fs::directory_iterator(dir_)) {
        if (e.path() != file_) {
            EXPECT_EQ(Mode(e.path()), 0600u) << e.path();
        }
    }
    ASSERT_TRUE(f.write("content"));
    ASSERT_TRUE(f.commit());

    struct stat after {};
    ::stat(file_.c_str(), &after);
    EXPECT_EQ(Read(), "new content");
    EXPECT_EQ(Mode(file_), 0600u);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file, not the old one rewritten in place
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, FailuresLeaveTheOldFileAndNoTemporary)
{
    WriteOld();

    {  // abandoned before commit
        AtomicFile f(file_, 0600);
        ASSERT_TRUE(f.write("half of the new"));
    }
    EXPECT_EQ(Read(), "old content");
    EXPECT_EQ(Entries(), 1u);

    // the folder does not exist: nothing can be created
    EXPECT_EQ(AtomicFile::Replace(dir_ / "missing" / "f", "x", 0600), std::errc::no_such_file_or_directory);

    // the rename fails: the target is a folder that holds a file
    fs::create_directories(dir_ / "busy");
    std::ofstream(dir_ / "busy" / "inside") << "x";
    EXPECT_TRUE(AtomicFile::Replace(dir_ / "busy", "x", 0600));
    EXPECT_TRUE(fs::is_directory(dir_ / "busy"));

    // a write fails half-way (the file-size limit stands for a full disk); in a child process,
    // so the limit does not touch the test
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AtomicFile f(file_, 0600);
        bool wrote = f.write(std::string(3000, 'a')) && f.write(std::string(3000, 'b'));
        bool committed = f.commit();
        ::_exit(!wrote && !committed && f.error() == std::errc::file_too_large ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(Read(), "old content");
    EXPECT_EQ(Mode(file_), 0644u);
    EXPECT_EQ(Entries(), 2u);  // the file and the "busy" folder

    // and once failed, the object refuses to commit anything
    AtomicFile f(dir_ / "nofolder" / "x", 0600);
    EXPECT_FALSE(f.write("x"));
    EXPECT_FALSE(f.commit());
}

}  // namespace

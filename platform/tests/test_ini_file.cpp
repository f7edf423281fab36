// Settings files read and written with the private-profile rules the broker library and the
// launcher expect: case-free names, defaults, trimming, and writes that leave the rest alone.
#include "platform/files/IniFile.h"
#include "platform/process/ProcessControl.h"
#include "platform/tests/IpcTestSupport.h"
#include "platform/tests/ScratchFileTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ovp::IniFile;

class IniTest : public ScratchFileTest {
protected:
    IniTest() : ScratchFileTest("ini-test-", "VexaAPI.ini") {}
};

const char* const kSample = "; library settings\n"
                            "[API]\n"
                            "CHECK_MULTILOGIN = 0\n"
                            "Server=  demo.host  \n"
                            "Quoted=\"  spaced  \"\n"
                            "Single='x'\n"
                            "Half=\"open\n"
                            "Inline=abc ; not a comment\n"
                            "Empty=\n"
                            "NoEquals\n"
                            "  Spaced Key  =  v  \n"
                            "[Notice]\n"
                            "CHECK=1\n"
                            "[api]\n"
                            "Later=second section of the same name\n"
                            "[ MONITORING ] trailing text\n"
                            "DISCONNECT_COUNT=-3\n"
                            "ABNORMAL_TERMINATION=12abc\n"
                            "Text=abc\n"
                            "Plus=+7\n"
                            "Korean=매수 주문\n";

TEST_F(IniTest, ReadsStringsByPrivateProfileRules)
{
    Put(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        const char* expected;
    } cases[] = {
        {"API", "CHECK_MULTILOGIN", "1", "0"},
        {"api", "check_multilogin", "1", "0"},    // names match without case
        {"  API ", " Server ", "", "demo.host"},  // names and values are trimmed
        {"API", "Quoted", "", "  spaced  "},      // one pair of quotes is removed, blanks inside stay
        {"API", "Single", "", "x"},
        {"API", "Half", "", "\"open"},                 // an unmatched quote stays
        {"API", "Inline", "", "abc ; not a comment"},  // ';' starts a comment only at a line's start
        {"API", "Empty", "def", ""},                   // an empty value is a value
        {"API", "NoEquals", "def", "def"},             // a line without '=' is no key
        {"API", "Spaced Key", "", "v"},
        {"API", "Missing", "def  ", "def"},       // the default loses its trailing blanks
        {"API", "; library settings", "d", "d"},  // comments are never keys
        {"API", "Later", "d", "d"},               // only the first section of a name counts
        {"Nope", "CHECK", "d", "d"},
        {"notice", "check", "0", "1"},
        {"MONITORING", "Korean", "", "매수 주문"},  // text after "]" is ignored; UTF-8 kept whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::GetString(file_, c.section, c.key, c.defaultValue), c.expected)
            << "[" << c.section << "] " << c.key;
}

TEST_F(IniTest, ReadsNumbersByPrivateProfileRules)
{
    Put(kSample);
    struct Case {
        const char* section;
        const char* key;
        int defaultValue;
        int expected;
    } cases[] = {
        {"API", "CHECK_MULTILOGIN", 1, 0},
        {"MONITORING", "DISCONNECT_COUNT", 0, -3},
        {"MONITORING", "ABNORMAL_TERMINATION", 0, 12},  // the leading number of the value
        {"MONITORING", "Text", 5, 0},                   // a value that is no number is 0
        {"MONITORING", "Plus", 0, 7},
        {"API", "Empty", 7, 7},  // an empty value gives the default
        {"API", "Missing", 7, 7},
        {"API", "Quoted", 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::GetInt(file_, c.section, c.key, c.defaultValue), c.expected)
            << "[" << c.section << "] " << c.key;

    EXPECT_EQ(IniFile::GetString(dir_ / "absent.ini", "A", "k", "dflt"), "dflt");
    EXPECT_EQ(IniFile::GetInt(dir_ / "absent.ini", "A", "k", 42), 42);
}

TEST_F(IniTest, WritesChangeOnlyWhatTheyName)
{
    struct Case {
        const char* name;
        std::optional<std::string> before;  // nullopt: no file
        std::function<bool(const fs::path&)> op;
        std::optional<std::string> after;
    } cases[] = {
        {"a write creates the file and the section", std::nullopt,
         [](const fs::path& f) { return IniFile::WriteString(f, "LOGIN", "MACAddr", "001122AABBCC"); },
         "[LOGIN]\nMACAddr=001122AABBCC\n"},
        {"an existing key keeps its spelling", "[Login]\nmacaddr=old\n",
         [](const fs::path& f) { return IniFile::WriteString(f, "LOGIN", "MACADDR", "new"); },
         "[Login]\nmacaddr=new\n"},
        {"a new key ends its section, before the blank line", "[A]\nx=1\n\n[B]\ny=2\n",
         [](const fs::path& f) { return IniFile::WriteString(f, "a", "z", "3"); }, "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"a new section goes to the end", "; c\n[A]\nx=1\n",
         [](const fs::path& f) { return IniFile::WriteString(f, "B", "k", "v"); }, "; c\n[A]\nx=1\n[B]\nk=v\n"},
        {"comments, spacing and order stay", "[A]\n; keep me\n  y = 5 \nx=1\n",
         [](const fs::path& f) { return IniFile::WriteString(f, "A", "x", "9"); }, "[A]\n; keep me\n  y = 5 \nx=9\n"},
        {"CR LF line ends stay", "[A]\r\nx=1\r\n",
         [](const fs::path& f) { return IniFile::WriteString(f, "A", "y", "2"); }, "[A]\r\nx=1\r\ny=2\r\n"},
        {"a byte-order mark stays", "\xEF\xBB\xBF[A]\nx=1\n",
         [](const fs::path& f) { return IniFile::WriteString(f, "A", "x", "2"); }, "\xEF\xBB\xBF[A]\nx=2\n"},
        {"a last line without line end", "[A]\nx=1",
         [](const fs::path& f) { return IniFile::WriteString(f, "A", "y", "2"); }, "[A]\nx=1\ny=2\n"},
        {"the value is written as given", "[A]\n",
         [](const fs::path& f) { return IniFile::WriteString(f, "A", "k", " v ; x "); }, "[A]\nk= v ; x \n"},
        {"deleting a key removes its line only", "[A]\nx=1\nY=2\nz=3\n",
         [](const fs::path& f) { return IniFile::DeleteKey(f, "a", "y"); }, "[A]\nx=1\nz=3\n"},
        {"deleting a section removes it up to the next", "[A]\nx=1\n[B]\ny=2\n; about C\n[C]\nz=3\n",
         [](const fs::path& f) { return IniFile::DeleteSection(f, "b"); }, "[A]\nx=1\n[C]\nz=3\n"},
        {"deleting from a missing file creates nothing", std::nullopt,
         [](const fs::path& f) { return IniFile::DeleteKey(f, "A", "x") && IniFile::DeleteSection(f, "A"); },
         std::nullopt},
        {"deleting a missing key changes nothing", "[A]\nx=1\n",
         [](const fs::path& f) { return IniFile::DeleteKey(f, "A", "q") && IniFile::DeleteKey(f, "Q", "x"); },
         "[A]\nx=1\n"},
        {"a line break in a value is refused", "[A]\nx=1\n",
         [](const fs::path& f) { return !IniFile::WriteString(f, "A", "x", "1\n[B]\nevil=1"); }, "[A]\nx=1\n"},
        {"'=' in a key and an empty key are refused", "[A]\nx=1\n",
         [](const fs::path& f) {
             return !IniFile::WriteString(f, "A", "a=b", "1") && !IniFile::WriteString(f, "A", " ", "1");
         },
         "[A]\nx=1\n"},
    };
    for (const Case& c : cases) {
        fs::remove(file_);
        if (c.before)
            Put(*c.before);
        EXPECT_TRUE(c.op(file_)) << c.name;
        EXPECT_EQ(Get(), c.after) << c.name;
    }
}

TEST_F(IniTest, WrittenValuesReadBackAndTheModeIsKept)
{
    ASSERT_TRUE(IniFile::WriteString(file_, "NOTICE", "CHECK", "1"));
    ASSERT_TRUE(IniFile::WriteString(file_, "LOGIN", "SET_PRIVIP", "  10.0.0.7  "));
    EXPECT_EQ(IniFile::GetInt(file_, "notice", "check", 0), 1);
    EXPECT_EQ(IniFile::GetString(file_, "Login", "Set_PrivIP"), "10.0.0.7");

    struct stat st;
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
    ASSERT_TRUE(IniFile::WriteString(file_, "NOTICE", "CHECK", "0"));
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(), 1u);  // no temporary file left behind
}

TEST_F(IniTest, WritersOnSeveralThreadsKeepEveryKey)
{
    constexpr int kKeys = 40;
    auto writer = [this](const char* section) {
        for (int i = 0; i < kKeys; ++i)
            ASSERT_TRUE(IniFile::WriteString(file_, section, "k" + std::to_string(i), std::to_string(i)));
    };
    std::thread a(writer, "MONITORING");
    std::thread b(writer, "LOGIN");
    a.join();
    b.join();
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(IniFile::GetInt(file_, "MONITORING", "k" + std::to_string(i), -1), i);
        EXPECT_EQ(IniFile::GetInt(file_, "LOGIN", "k" + std::to_string(i), -1), i);
    }
}

// The user interface, the engine and the launcher write one file at the same moment: every key of
// each survives (a lock within one process lost about half of them).
TEST_F(IniTest, WritersInTwoProcessesKeepEveryKey)
{
    constexpr int kKeys = 300;
    const auto helper = ovtest::HelperPath("ini_writer");
    const pid_t a = ovp::StartProgram(helper, {file_.string(), "MONITORING", std::to_string(kKeys)});
    const pid_t b = ovp::StartProgram(helper, {file_.string(), "LOGIN", std::to_string(kKeys)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int codeA = -1, codeB = -1;
    ASSERT_TRUE(ovp::WaitForProcess(a, std::chrono::seconds(120), &codeA));
    ASSERT_TRUE(ovp::WaitForProcess(b, std::chrono::seconds(120), &codeB));
    EXPECT_EQ(codeA, 0);
    EXPECT_EQ(codeB, 0);
    int lost = 0;
    for (int i = 0; i < kKeys; ++i) {
        lost += IniFile::GetInt(file_, "MONITORING", "k" + std::to_string(i), -1) != i;
        lost += IniFile::GetInt(file_, "LOGIN", "k" + std::to_string(i), -1) != i;
    }
    EXPECT_EQ(lost, 0) << "writes lost out of " << 2 * kKeys;
}

}  // namespace

// Registered messages (same name, same number, in every process of the user) and the per-user
// runtime folder that keeps their table.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/RuntimeFolder.h"
#include "platform/window/Window.h"

using namespace ovp;
namespace fs = std::filesystem;

namespace {

// Every test program gets a private runtime folder, so the table starts empty.
class PrivateRuntime : public ::testing::Environment {
public:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ovp-regmsg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("XDG_RUNTIME_DIR", tmpl, 1);
    }
    void TearDown() override { fs::remove_all(dir); }
    static inline std::string dir;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new PrivateRuntime);

fs::path HelperPath()
{
    if (const char* bin = std::getenv("OV_BIN_DIR"))
        return fs::path(bin) / "window_regmsg_peer";
    return fs::read_symlink("/proc/self/exe").parent_path() / "window_regmsg_peer";
}

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the peer and returns name -> number as it printed them.
std::map<std::string, unsigned> RunPeer(const std::vector<std::string>& names, int rotate = 0)
{
    std::string cmd = Quote(HelperPath().string()) + " --rotate " + std::to_string(rotate);
    for (auto& n : names)
        cmd += " " + Quote(n);
    std::map<std::string, unsigned> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        auto eq = s.rfind('=');
        if (eq != std::string::npos)
            out[s.substr(0, eq)] = unsigned(std::stoul(s.substr(eq + 1)));
    }
    pclose(p);
    return out;
}

mode_t ModeOf(const fs::path& p)
{
    struct stat st {};
    lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(RegisterWindowMessage, TheTableOfNames)
{
    const UINT restart = RegisterWindowMessage("CommAgentRestart");
    struct Case {
        const char* name;
        bool valid;
        bool sameAsRestart;
    } cases[] = {
        {"CommAgentRestart", true, true},
        {"commagentrestart", true, true},
        {"COMMAGENTRESTART", true, true},
        {"RegisterPacketTraceWindow", true, false},
        {"RegisterPacketTracedesk", true, false},
        {"오르반트레이더 종료", true, false},
        {"", false, false},
        {"two\nlines", false, false},
        {"carriage\rreturn", false, false},
    };
    std::set<UINT> distinct;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UINT n = RegisterWindowMessage(c.name);
        if (!c.valid) {
            EXPECT_EQ(n, 0u);
            continue;
        }
        EXPECT_GE(n, kFirstRegisteredMessage);
        EXPECT_LE(n, kLastRegisteredMessage);
        EXPECT_EQ(n == restart, c.sameAsRestart);
        EXPECT_EQ(RegisterWindowMessage(c.name), n);  // stable
        distinct.insert(n);
    }
    EXPECT_EQ(distinct.size(), 4u);
    // Unicode names compare without case too.
    EXPECT_EQ(RegisterWindowMessage("ÄrgerMessage"), RegisterWindowMessage("ärgermessage"));
}

TEST(RegisterWindowMessage, AnotherProcessGetsTheSameNumbers)
{
    std::vector<std::string> names = {"CommAgentRestart", "RegisterPacketTraceWindow", "PeerOnlyName",
                                      "오르반트레이더 종료"};
    auto peer = RunPeer(names);
    ASSERT_EQ(peer.size(), names.size());
    for (auto& n : names) {
        SCOPED_TRACE(n);
        EXPECT_EQ(peer[n], RegisterWindowMessage(n));  // "PeerOnlyName" is new to us: read from the table
    }
    EXPECT_EQ(RunPeer({"peeronlyname"})["peeronlyname"], RegisterWindowMessage("PeerOnlyName"));
}

TEST(RegisterWindowMessage, ProcessesRegisteringNewNamesAtOnceAgree)
{
    constexpr int kPeers = 6, kNames = 60;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("Race" + std::to_string(i));
    // Each peer registers the same new names in a different order, all at the same time.
    std::string cmd = "(";
    for (int p = 0; p < kPeers; ++p) {
        cmd += Quote(HelperPath().string()) + " --rotate " + std::to_string(p * 10);
        for (auto& n : names)
            cmd += " " + n;
        cmd += " > " + PrivateRuntime::dir + "/peer" + std::to_string(p) + ".out & ";
    }
    cmd += "wait)";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::map<std::string, unsigned> first;
    for (int p = 0; p < kPeers; ++p) {
        std::map<std::string, unsigned> got;
        FILE* f = std::fopen((PrivateRuntime::dir + "/peer" + std::to_string(p) + ".out").c_str(), "r");
        ASSERT_NE(f, nullptr);
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            std::string s(line);
            s.pop_back();
            auto eq = s.rfind('=');
            got[s.substr(0, eq)] = unsigned(std::stoul(s.substr(eq + 1)));
        }
        std::fclose(f);
        ASSERT_EQ(int(got.size()), kNames);
        if (p == 0)
            first = got;
        EXPECT_EQ(got, first) << "peer " << p;
    }
    std::set<unsigned> numbers;
    for (auto& [n, v] : first) {
        EXPECT_GE(v, kFirstRegisteredMessage);
        numbers.insert(v);
        EXPECT_EQ(RegisterWindowMessage(n), v);
    }
    EXPECT_EQ(int(numbers.size()), kNames);
}

TEST(RegisterWindowMessage, ATornLastLineIsCutNotCounted)
{
    fs::path table = RuntimeFolder() / "registered-messages";
    UINT before = RegisterWindowMessage("BeforeTheTear");
    {
        FILE* f = std::fopen(table.c_str(), "a");
        std::fputs("half-writ", f);  // a writer died here
        std::fclose(f);
    }
    // A fresh process reads the table: the fragment names nothing.
    auto peer = RunPeer({"AfterTheTear", "BeforeTheTear"});
    EXPECT_EQ(peer["BeforeTheTear"], before);
    EXPECT_EQ(peer["AfterTheTear"], before + 1);
    EXPECT_EQ(RegisterWindowMessage("AfterTheTear"), before + 1);
}

TEST(RuntimeFolder, IsOursAndPrivate)
{
    fs::path dir = RuntimeFolder();
    EXPECT_EQ(dir, fs::path(PrivateRuntime::dir) / "ovtrader");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(ModeOf(dir), 0700u);
    chmod(dir.c_str(), 0755);  // loosened by someone: tightened again
    EXPECT_EQ(RuntimeFolder(), dir);
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST(RuntimeFolder, RefusesWhatIsNotSafelyOurs)
{
    char tmpl[] = "/tmp/ovp-rtf-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string saved = std::getenv("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", tmpl, 1);
    fs::path dir = fs::path(tmpl) / "ovtrader";

    // A symlink, even to a folder of ours.
    fs::create_directory(fs::path(tmpl) / "elsewhere");
    fs::create_directory_symlink(fs::path(tmpl) / "elsewhere", dir);
    EXPECT_THROW(RuntimeFolder(), std::system_error);
    fs::remove(dir);

    // A plain file.
    std::fclose(std::fopen(dir.c_str(), "w"));
    EXPECT_THROW(RuntimeFolder(), std::system_error);
    fs::remove(dir);

    // A folder of another user (needs root to make one).
    if (geteuid() == 0) {
        fs::create_directory(dir);
        ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
        EXPECT_THROW(RuntimeFolder(), std::system_error);
        EXPECT_EQ(RegisterWindowMessage("NeverInAForeignFolder"), 0u);
        fs::remove(dir);
    }

    // A relative XDG_RUNTIME_DIR is ignored, as the XDG rules say; without a runtime folder of the
    // session the folder goes in the home folder, never under /tmp where another user could make
    // it first.
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    const fs::path ownHome = fs::path(tmpl) / "home";
    fs::create_directory(ownHome);
    setenv("HOME", ownHome.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    const fs::path session = fs::path("/run/user") / std::to_string(geteuid());
    struct stat st {};
    const bool sessionFolder =
        lstat(session.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
    EXPECT_EQ(RuntimeFolder(), sessionFolder ? session / "ovtrader" : ownHome / ".cache" / "ovtrader-runtime");
    unsetenv("XDG_RUNTIME_DIR");
    if (!sessionFolder) {
        EXPECT_EQ(RuntimeFolder(), ownHome / ".cache" / "ovtrader-runtime");
        // A home folder that is not ours is refused with the reason, as is none at all.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(ownHome.c_str(), 65534, 65534), 0);
            try {
                RuntimeFolder();
                ADD_FAILURE() << "a home folder of another user was used";
            } catch (const RuntimeFolderRefused& e) {
                EXPECT_NE(std::string(e.what()).find("is not this user's"), std::string::npos) << e.what();
            }
        }
        unsetenv("HOME");
        EXPECT_THROW(RuntimeFolder(), RuntimeFolderRefused);
    }
    if (savedHome)
        setenv("HOME", home.c_str(), 1);

    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    fs::remove_all(tmpl);
}

// Saved passwords through the desktop Secret Service: a real gnome-keyring in a private D-Bus
// session, a desktop with no session bus, one whose keyring cannot be created, and a service
// that never answers. The keyring runs in a child session so this process and the user's own
// keyring never meet.
#include "platform/secrets/KeyringSecretStore.h"
#include "platform/testing/MemorySecretStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ovp::SecretResult;

struct Outcome {
    int exitCode = -1;
    std::string output;
};

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("secret-test-" + std::to_string(::getpid()));
        RemoveFolder();
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        const char* bin = std::getenv("OV_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "OV_BIN_DIR names the folder of the helper programs";
        peer_ = fs::path(bin) / "secret_store_peer";
        ASSERT_TRUE(fs::exists(peer_)) << peer_;
    }
    void TearDown() override { RemoveFolder(); }
    // The keyring of a session that just ended may still write its last files into the folder
    // while it goes: removal is tried again until the folder is gone (or five seconds passed).
    void RemoveFolder()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
            if (!ec)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "could not remove " << dir_;
    }

    // Runs a command with a clean environment of its own (a fresh home and runtime folder, no
    // display, no session bus of the caller), collecting its output.
    Outcome Start(std::vector<std::string> args, std::vector<std::string> extraEnv = {})
    {
        std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + (dir_ / "home").string(),
                                        "XDG_RUNTIME_DIR=" + (dir_ / "run").string()};
        for (const char* keep : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* v = std::getenv(keep))
                env.push_back(std::string(keep) + "=" + v);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());

        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const fs::path out = dir_ / "output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        Outcome run;
        int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            run.output = "cannot start " + args[0];
            return run;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::ifstream in(out);
        run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return run;
    }

    fs::path dir_;
    fs::path peer_;
};

TEST_F(SecretStoreTest, SecretIsStoredReadBackReplacedAndClearedThroughARealService)
{
    // gnome-keyring creates the "login" keyring, unlocked with the password on its input, when
    // the fresh home has none; the peer then stores into the default collection without a prompt.
    Outcome run =
        Start({"dbus-run-session", "--", "sh", "-c",
               "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec \"$0\" roundtrip",
               peer_.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("lookup Ok\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("PASS\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("계좌"), std::string::npos) << "the secret must never be printed";
    EXPECT_TRUE(fs::exists(dir_ / "home/.local/share/keyrings/login.keyring"));
}

TEST_F(SecretStoreTest, NothingIsSavedWhereTheServiceCannotKeepIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> command;
    } cases[] = {
        // gnome-keyring is started on demand, but the keyring it must create needs a prompt that
        // no display can show.
        {"service without a keyring", {"dbus-run-session", "--", peer_.string(), "unsaved"}},
        // a service that takes the calls and never answers: the store gives up at its time-out
        {"service that never answers", {"dbus-run-session", "--", peer_.string(), "silent"}},
    };
    for (Case& c : cases) {
        Outcome run = Start(c.command);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find("PASS\n"), std::string::npos) << c.name << "\n" << run.output;
    }
}

// Whether this process has mapped a shared object whose file name holds `name`.
bool Mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find('/') != std::string::npos && line.substr(line.rfind('/')).find(name) != std::string::npos)
            return true;
    return false;
}

TEST_F(SecretStoreTest, NoSessionBusMeansNoServiceInThisProcess)
{
    // The bus address points to nothing; this process has not used D-Bus before.
    ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1), 0);
    // libsecret comes with the first call, not with the platform library or the store's making.
    ovp::KeyringSecretStore store(std::chrono::seconds(10));
    EXPECT_FALSE(Mapped("libsecret-1.so"));
    EXPECT_FALSE(Mapped("libovkeyring.so"));
    std::string secret = "left over";
    EXPECT_EQ(store.store("OVE1", "broker.password", "pw"), SecretResult::NoService);
    EXPECT_TRUE(Mapped("libsecret-1.so"));
    EXPECT_EQ(store.lookup("OVE1", "broker.password", secret), SecretResult::NoService);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(store.clear("OVE1", "broker.password"), SecretResult::NoService);
}

TEST(SecretStoreDouble, InstalledStoreServesCallersAndCanPlayNoService)
{
    ovp::MemorySecretStore memory;
    ovp::SetSecretStoreForTesting(&memory);
    ovp::SecretStore& store = ovp::CurrentSecretStore();
    std::string secret;
    EXPECT_EQ(store.store("OVE1", "cert.password", "pw"), SecretResult::Ok);
    EXPECT_EQ(store.lookup("OVE1", "cert.password", secret), SecretResult::Ok);
    EXPECT_EQ(secret, "pw");
    memory.setServiceAvailable(false);
    EXPECT_EQ(store.store("OVE1", "cert.password", "other"), SecretResult::NoService);
    EXPECT_EQ(store.lookup("OVE1", "cert.password", secret), SecretResult::NoService);
    EXPECT_EQ(secret, "");
    memory.setServiceAvailable(true);
    EXPECT_EQ(store.lookup("OVE1", "cert.password", secret), SecretResult::Ok);
    EXPECT_EQ(secret, "pw");
    EXPECT_EQ(store.clear("OVE1", "cert.password"), SecretResult::Ok);
    EXPECT_EQ(store.lookup("OVE1", "cert.password", secret), SecretResult::NotFound);
    ovp::SetSecretStoreForTesting(nullptr);
    EXPECT_NE(&ovp::CurrentSecretStore(), static_cast<ovp::SecretStore*>(&memory));
}

}  // namespace

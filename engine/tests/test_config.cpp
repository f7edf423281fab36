// The engine's command line and config.dat: image sizes, files from the user interface, another
// member's or a damaged file, an oversize text, and the passwords kept out of the file.
#include <gtest/gtest.h>

#include <functional>

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/config/ConfigFile.h"
#include "common/config/ConfigSecrets.h"
#include "engine/app/EngineArgs.h"

namespace ove {
namespace {

namespace fs = std::filesystem;

// Each row is an argument list without the program name, and the expected result. Three arguments
// are required, a fourth turns the restart flag on only when it is exactly "1", so "yes" leaves it
// off, and a fifth is ignored. The port must lie within 1 to 65535, so 0 and 65536 are both
// refused, and 99999999999 is refused because it does not fit a 32-bit int. A newline in the host
// or a host of 300 characters refuses the whole line.
TEST(EngineArgs, Table)
{
    // In refused rows port, seq and restart are fillers: the loop leaves such a row before
    // comparing them.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int port, seq;
        bool restart;
    } cases[] = {
        {{"relay.example", "8484", "1234"}, true, 8484, 1234, false},
        {{"relay.example", "8484", "1234", "1"}, true, 8484, 1234, true},
        {{"relay.example", "8484", "1234", "0"}, true, 8484, 1234, false},
        {{"relay.example", "8484", "1234", "yes"}, true, 8484, 1234, false},
        {{"relay.example", "8484", "1234", "1", "extra"}, true, 8484, 1234, true},
        {{"relay.example", "8484"}, false, 0, 0, false},
        {{}, false, 0, 0, false},
        {{"relay.example", "0", "1"}, false, 0, 0, false},
        {{"relay.example", "65536", "1"}, false, 0, 0, false},
        {{"relay.example", "84x4", "1"}, false, 0, 0, false},
        {{"relay.example", "8484", "99999999999"}, false, 0, 0, false},
        {{"relay.example", "8484", "-1"}, false, 0, 0, false},
        {{"bad\nhost", "8484", "1"}, false, 0, 0, false},
        {{std::string(300, 'h'), "8484", "1"}, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        const auto a = ParseEngineArgs(c.args, nullptr);
        // The assertion ends the test at the first row whose acceptance differs, so the reads
        // below happen only on a result that is known to be as expected.
        ASSERT_EQ(a.has_value(), c.ok) << ::testing::PrintToString(c.args);
        if (!a)
            continue;
        EXPECT_EQ(a->host, "relay.example");
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->memberSeq, c.seq);
        EXPECT_EQ(a->restart, c.restart);
    }
}

// Host "h", port 1 and member 2 form an accepted line, which is why the optional can be
// dereferenced directly in these checks.
TEST(EngineArgs, UiToken)
{
    // Only the environment gives the token: the command line is readable by every local user.
    EXPECT_EQ(ParseEngineArgs({"h", "1", "2", "--ui-token=abc"}, "env")->uiToken, "env");
    // A token given on the command line is not used even when the environment has none; the next
    // check shows that it is still noticed through a flag of its own, so the caller can tell this
    // from no token at all.
    EXPECT_EQ(ParseEngineArgs({"h", "1", "2", "--ui-token=abc"}, nullptr)->uiToken, "");
    EXPECT_TRUE(ParseEngineArgs({"h", "1", "2", "--ui-token=abc"}, nullptr)->tokenOnCommandLine);
    EXPECT_EQ(ParseEngineArgs({"h", "1", "2"}, "env")->uiToken, "env");
    EXPECT_EQ(ParseEngineArgs({"h", "1", "2"}, nullptr)->uiToken, "");
    // A token with a space in it is dropped whole, not cut at the space: "a b" gives an empty
    // token, not "a".
    EXPECT_EQ(ParseEngineArgs({"h", "1", "2"}, "a b")->uiToken, "");
}

// A secret store held in memory, so the tests can look at what was stored and switch the service
// off. The switch changes only the answer of Available(); Store and Lookup go on working, so code
// under test has to ask Available() first to see the service as absent.
class MemorySecrets : public ov::ConfigSecrets {
public:
    bool available = true;
    std::map<std::string, std::string> items;
    bool Available() override { return available; }
    bool Store(std::string_view k, std::string_view v) override
    {
        // The value is copied into the map, so it outlives the caller's view, and storing under an
        // existing name replaces the old value.
        items[std::string(k)] = v;
        return true;
    }
    std::optional<std::string> Lookup(std::string_view k) override
    {
        // The map compares std::string keys and has no lookup by view, so the view has to be
        // turned into a string first.
        auto it = items.find(std::string(k));
        if (it == items.end())
            return std::nullopt;
        return it->second;
    }
    // Erasing a name that was not stored does nothing, so a removal may be repeated.
    void Remove(std::string_view k) override { items.erase(std::string(k)); }
};

// The user interface's writer, written from its own rules (65,536-byte buffer, same padding and
// key), so the engine's reader is checked against a second implementation, not against itself.
std::string UiImage(const std::string& text, const std::string& key)
{
    std::string plain = text;
    // Between 1 and 16 NUL bytes are added, so the text is followed by at least one even when it
    // already fills its blocks: 15 characters become 16 bytes, 16 become 16 - 0 + 16 = 32, and 20
    // become 20 - 4 + 16 = 32.
    plain.resize(text.size() - text.size() % 16 + 16, '\0');
    std::string out(plain.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // AES-128 reads exactly 16 bytes from the key pointer, so the key must have that length, as
    // the results of BuildKey here do. ECB takes no start vector and encrypts each block by
    // itself; the tests below rely on this when they replace single blocks of an image.
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
    // The text already consists of whole blocks. With the cipher's own padding off, the update
    // call writes all of them and no final call is needed; a final call with padding on would
    // append another block.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_CIPHER_CTX_free(ctx);
    // The buffer was made one block larger than the input, so it is cut back to the bytes actually
    // written.
    out.resize(n);
    return out;
}

// Gives each test an empty folder of its own, the path of config.dat in it and the key of member
// 1234. The file itself is not created here, so a test that does not write it first starts without
// one.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep test programs that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("ove-config-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by a run that ended early may have the same
        // name; its files would otherwise be taken for this test's.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "config.dat";
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary that is destroyed at the end of the statement, so the bytes are
    // flushed and the file closed before the next line reads it.
    void WriteRaw(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    std::string ReadRaw()
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir, file;
    const std::string key = ov::ConfigFile::BuildKey(ov::ConfigFile::kDefaultKeyPrefix, 1234);
};

TEST_F(ConfigFileTest, KeyAndImageSizes)
{
    // The key is the prefix filled with spaces to six characters, then the member number as ten
    // digits with leading zeros, 16 bytes in all: "ab" and 7 give "ab", four spaces and
    // 0000000007.
    EXPECT_EQ(ov::ConfigFile::BuildKey("OrbanV", 1234), "OrbanV0000001234");
    EXPECT_EQ(ov::ConfigFile::BuildKey("ab", 7), "ab    0000000007");
    ov::ConfigFile cfg(file, key);
    // The image is the text plus 1 to 16 bytes up to the next multiple of 16: 15 gives 16, 16
    // gives 32, 33 gives 48, and 129519 gives 129520. The last row is the longest text allowed,
    // which fills the largest image.
    struct Case {
        std::size_t text;
        std::size_t image;
    } cases[] = {
        {0, 16},
        {15, 16},
        {16, 32},
        {32, 48},
        {33, 48},
        {129519, 129520},
        {ov::ConfigFile::kMaxText, ov::ConfigFile::kMaxImage},
    };
    for (const auto& c : cases) {
        const auto image = cfg.Encrypt(std::string(c.text, 'a'));
        ASSERT_TRUE(image) << c.text;
        EXPECT_EQ(image->size(), c.image) << c.text;
        // The padding must not come back with the text: the decrypted result has exactly the
        // length that went in.
        EXPECT_EQ(cfg.Decrypt(*image), std::string(c.text, 'a'));
    }
    EXPECT_FALSE(cfg.Encrypt(std::string(ov::ConfigFile::kMaxText + 1, 'a')));
}

TEST_F(ConfigFileTest, ReadsWhatTheUserInterfaceWrote)
{
    // The account number has eleven digits, more than a 32-bit int can hold, and must come back as
    // the same text.
    WriteRaw(UiImage("<PKT><GBN>0</GBN><SSEC>20</SSEC><ACCT>12345678901</ACCT></PKT>", key));
    ov::ConfigFile cfg(file, key);
    ov::EnginePacket p(ov::kind::kPlain);
    EXPECT_EQ(cfg.Load(p, nullptr), ov::ConfigFile::LoadResult::Loaded);
    EXPECT_EQ(p.GetTag("SSEC"), "20");
    EXPECT_EQ(p.GetTag("ACCT"), "12345678901");
}

TEST_F(ConfigFileTest, RefusedFilesKeepTheStartValue)
{
    const std::string otherMember = UiImage("<PKT><A>1</A></PKT>", ov::ConfigFile::BuildKey("OrbanV", 99));
    // This text has 19 characters and so an image of two blocks. The first block holds everything
    // up to "</P", the second "KT>" and the padding; the cut and damaged rows below depend on that
    // split.
    const std::string good = UiImage("<PKT><A>1</A></PKT>", key);
    // Twenty bytes are one block and a quarter. The damaged row spoils only the first block, so
    // the second still decrypts correctly. The last row takes a full-size image of z's and swaps
    // its final block, the one with the NUL, for an encrypted block of sixteen z's, so that the
    // text has no end inside the image.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"another member's file", otherMember},
        {"10 bytes", good.substr(0, 10)},
        {"not whole blocks", good.substr(0, 20)},
        {"text without </PKT>", UiImage("settings", key)},
        {"damaged block", std::string(good).replace(0, 16, std::string(16, 'x'))},
        {"full-size image without any NUL", ov::ConfigFile(file, key)
                                                    .Encrypt(std::string(ov::ConfigFile::kMaxText, 'z'))
                                                    ->substr(0, ov::ConfigFile::kMaxImage - 16) +
                                                UiImage(std::string(16, 'z'), key).substr(0, 16)},
    };
    for (const auto& c : cases) {
        WriteRaw(c.bytes);
        ov::ConfigFile cfg(file, key);
        ov::EnginePacket p(ov::kind::kPlain);
        EXPECT_EQ(cfg.Load(p, nullptr), ov::ConfigFile::LoadResult::Ignored) << c.what;
        // After a refused file the packet holds the start value with GBN 0, and nothing of what
        // was decrypted.
        EXPECT_EQ(p.GetText(), "<PKT><GBN>0</GBN></PKT>") << c.what;
    }
    fs::remove(file);
    // A missing file is a result of its own: the packet stays as it was, without the GBN tag that
    // a refused file leaves in it.
    ov::EnginePacket p(ov::kind::kPlain);
    EXPECT_EQ(ov::ConfigFile(file, key).Load(p, nullptr), ov::ConfigFile::LoadResult::Missing);
    EXPECT_EQ(p.GetText(), "<PKT></PKT>");
}

TEST_F(ConfigFileTest, OversizeTextIsRefusedAndTheOldFileKept)
{
    ov::ConfigFile cfg(file, key);
    ov::EnginePacket p(ov::kind::kPlain);
    p.SetTag("A", "1");
    ASSERT_EQ(cfg.Save(p, nullptr).result, ov::ConfigFile::SaveResult::Saved);
    const std::string before = ReadRaw();
    // The value alone has the largest length a text may have, so the tags around it push the
    // packet over the limit.
    p.SetTag("BIG", std::string(ov::ConfigFile::kMaxText, 'x'));
    EXPECT_EQ(cfg.Save(p, nullptr).result, ov::ConfigFile::SaveResult::TooLarge);
    // The size has to be checked before the file is touched: the bytes on disk are those of the
    // first save.
    EXPECT_EQ(ReadRaw(), before);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask removes the file type from the mode; what remains must be read and write for the
    // owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigFileTest, PasswordsGoToTheSecretStoreNotTheFile)
{
    ov::ConfigFile cfg(file, key);
    MemorySecrets secrets;
    ov::EnginePacket p(ov::kind::kPlain);
    // The login name is no password and stays in the file. It proves below that the file was
    // really written and decrypted, so the missing passwords are not just the result of an empty
    // text.
    p.SetTag("OVE_ID", "trader1");
    p.SetTag("OVE_PWD", "pw-broker");
    p.SetTag("ACCTPWD", "4321");
    p.SetTag("RE_PWD", "pw-restart");
    const auto report = cfg.Save(p, &secrets);
    EXPECT_EQ(report.result, ov::ConfigFile::SaveResult::Saved);
    EXPECT_FALSE(report.secretsNotSaved);
    const std::string plain = cfg.Decrypt(ReadRaw());
    EXPECT_NE(plain.find("trader1"), std::string::npos);
    // The last entry is a tag name, not a value: for the restart password not even an empty tag
    // may stay in the file.
    for (const char* secret : {"pw-broker", "4321", "pw-restart", "RE_PWD"})
        EXPECT_EQ(plain.find(secret), std::string::npos) << secret;
    EXPECT_EQ(secrets.items["OVE_PWD"], "pw-broker");

    // The packet is new and the file has no passwords, so those found in it after the load can
    // only have come from the store.
    ov::EnginePacket loaded(ov::kind::kPlain);
    ASSERT_EQ(cfg.Load(loaded, &secrets), ov::ConfigFile::LoadResult::Loaded);
    EXPECT_EQ(loaded.GetTag("OVE_PWD"), "pw-broker");
    EXPECT_EQ(loaded.GetTag("RE_PWD"), "pw-restart");

    // Removed from the packet (an orderly close drops the restart copies): removed from the store.
    loaded.RemoveTag("RE_PWD");
    cfg.Save(loaded, &secrets);
    // count is used because operator[] would insert an empty entry under the name.
    EXPECT_EQ(secrets.items.count("RE_PWD"), 0u);

    // No secret service: nothing kept, the caller is told, the file still has no password.
    secrets.available = false;
    // The packet still carries the broker password from the load, so there is something that
    // cannot be kept.
    const auto none = cfg.Save(loaded, &secrets);
    EXPECT_TRUE(none.secretsNotSaved);
    EXPECT_EQ(cfg.Decrypt(ReadRaw()).find("pw-broker"), std::string::npos);
}

// A file that could not be read is not written over at the next save: it is kept aside under a
// name that says so, once, and the new settings go to config.dat.
TEST_F(ConfigFileTest, UnreadableFileIsKeptAsideBeforeTheSave)
{
    const std::string good = UiImage("<PKT><A>1</A></PKT>", key);
    // make lays down the unreadable file and bytes is what must be found in the file kept aside.
    // An empty bytes marks the fifo, which has no content to compare.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string bytes;
    } cases[] = {
        {"another member's file",
         [&] { WriteRaw(UiImage("<PKT><A>9</A></PKT>", ov::ConfigFile::BuildKey("OrbanV", 99))); },
         UiImage("<PKT><A>9</A></PKT>", ov::ConfigFile::BuildKey("OrbanV", 99))},
        {"truncated", [&] { WriteRaw(good.substr(0, 20)); }, good.substr(0, 20)},
        {"damaged", [&] { WriteRaw(std::string(good).replace(0, 16, std::string(16, 'x'))); },
         std::string(good).replace(0, 16, std::string(16, 'x'))},
        {"larger than any image", [&] { WriteRaw(std::string(ov::ConfigFile::kMaxImage + 16, 'q')); },
         std::string(ov::ConfigFile::kMaxImage + 16, 'q')},
        {"a fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, ""},
    };
    for (const auto& c : cases) {
        // The folder is made afresh for each row, so the count of kept files at the end of the row
        // starts from zero.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make();
        ov::ConfigFile cfg(file, key);
        ov::EnginePacket p(ov::kind::kPlain);
        // For the fifo this also shows that Load does not wait: a plain open for reading would
        // block until some writer opened the other end.
        ASSERT_EQ(cfg.Load(p, nullptr), ov::ConfigFile::LoadResult::Ignored) << c.what;
        p.SetTag("B", "2");
        const auto report = cfg.Save(p, nullptr);
        EXPECT_EQ(report.result, ov::ConfigFile::SaveResult::Saved) << c.what;
        ASSERT_FALSE(report.keptAside.empty()) << c.what;
        EXPECT_EQ(report.keptAside.parent_path(), dir);
        // rfind with start position 0 can match only at the beginning, so this asks whether the
        // name starts with the prefix.
        EXPECT_EQ(report.keptAside.filename().string().rfind("config.dat.unreadable-", 0), 0u) << c.what;
        if (!c.bytes.empty()) {
            std::ifstream in(report.keptAside, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << c.what;
        } else {
            // Reading the fifo would block here as well, so only its type is checked: it was
            // renamed, not copied or replaced.
            EXPECT_TRUE(fs::is_fifo(report.keptAside)) << c.what;
        }
        EXPECT_NE(cfg.Decrypt(ReadRaw()).find("<B>2</B>"), std::string::npos) << c.what;
        // Told once: the next save has nothing to keep.
        EXPECT_TRUE(cfg.Save(p, nullptr).keptAside.empty()) << c.what;
        int kept = 0;
        // The folder is counted after the second save, so a second copy made by that save would
        // show up here.
        for (const auto& e : fs::directory_iterator(dir))
            kept += e.path().filename().string().rfind("config.dat.unreadable-", 0) == 0;
        EXPECT_EQ(kept, 1) << c.what;
    }

    // A good file written since the failed load (by the user interface) is no longer the one that
    // could not be read: nothing is kept aside, the save replaces it as usual.
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteRaw(good.substr(0, 20));
    ov::ConfigFile cfg(file, key);
    ov::EnginePacket p(ov::kind::kPlain);
    ASSERT_EQ(cfg.Load(p, nullptr), ov::ConfigFile::LoadResult::Ignored);
    // Written under another name and renamed over config.dat, so the path now leads to a different
    // file from the one the load refused, and at no moment to a half-written one.
    const fs::path fresh = dir / "fresh";
    std::ofstream(fresh, std::ios::binary) << good;
    fs::rename(fresh, file);
    EXPECT_TRUE(cfg.Save(p, nullptr).keptAside.empty());
}

// Passwords with '<' and '>' are kept in the store exactly as typed; the packet keeps them as
// free text, and the login reads them back exactly.
TEST_F(ConfigFileTest, SavedPasswordsComeBackExactlyAsTyped)
{
    ov::ConfigFile cfg(file, key);
    MemorySecrets secrets;
    // The samples are a password with brackets, one that looks like a complete tag, one with bytes
    // above 127 around the brackets, and a plain one that must pass unchanged.
    const std::string typed[] = {"Pa<ss>1", "<OVE_AUTOLOGIN>1</OVE_AUTOLOGIN>", "\xB0\xA1<\xB3\xAA>", "plain"};
    for (const auto& t : typed) {
        ov::EnginePacket p(ov::kind::kPlain);
        p.SetFreeTag("OVE_PWD", t);
        p.SetFreeTag("ACCTPWD", t);
        cfg.Save(p, &secrets);
        // The store has the typed text, not the form that the packet uses to carry brackets.
        EXPECT_EQ(secrets.items["OVE_PWD"], t);
        EXPECT_EQ(secrets.items["ACCTPWD"], t);
        ov::EnginePacket loaded(ov::kind::kPlain);
        ASSERT_EQ(cfg.Load(loaded, &secrets), ov::ConfigFile::LoadResult::Loaded);
        // The second sample spells out this very tag. Had it been put into the packet as it
        // stands, the lookup would find 1 in place of the default.
        EXPECT_EQ(loaded.GetTag("OVE_AUTOLOGIN", "(none)"), "(none)") << t;
        // The tag still has the packet's form of the text; PlainSecret turns it back into what was
        // typed.
        EXPECT_EQ(ov::ConfigFile::PlainSecret(loaded.GetTag("OVE_PWD")), t);
        EXPECT_EQ(ov::ConfigFile::PlainSecret(loaded.GetTag("ACCTPWD")), t);
    }
}

}  // namespace
}  // namespace ove

// The login chain's pieces without a server: the version check, the adapter choice, Login.ini,
// the bounded reply readers and request blocks, and the certificate module over the kit stand-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/cert/CCertModule.h"
#include "brokerapi/login/AdapterAddress.h"
#include "brokerapi/login/LoginBlocks.h"
#include "brokerapi/login/LoginIni.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/files/IniFile.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/SimLoginScript.h"

using namespace vexa;
namespace fs = std::filesystem;

namespace {

TEST(LoginVersion, OutdatedLevelTable)
{
    struct Case {
        const char* library;
        const char* required;
        int level;  // -1: the check cannot be made
    };
    // The level is the position of the first number that differs, provided the library's is lower
    // there: 1,2,0,0 against 1,3,0,0 gives 2. A library ahead at that point gives 0 whatever
    // follows, as with 2,0,0,0 against 1,5,0,0. Trailing blanks do not matter, while an empty text
    // or a missing fourth number gives -1.
    for (const Case& c :
         {Case{"1,2,0,0", "1,3,0,0", 2}, Case{"1,2,0,0", "2,0,0,0", 1}, Case{"2,0,0,0", "1,5,0,0", 0},
          Case{"1,0,0,1", "1,0,0,1", 0}, Case{"1,0,0,1", "1,0,0,2", 4}, Case{"1,0,0,1 ", "1,0,1,0  ", 3},
          Case{"", "1,0,0,0", -1}, Case{"1,0,0,0", "", -1}, Case{"1,0,0", "1,0,0,0", -1}}) {
        EXPECT_EQ(login::OutdatedLevel(c.library, c.required), c.level) << c.library << " / " << c.required;
    }
}

TEST(LoginAdapter, ChoiceTable)
{
    using A = ovp::NetworkAdapter;
    // The first bytes 10, 20 and 30 make each result recognisable, and w1 is the lowest. virt
    // begins with three zero bytes, and shortAddress lacks the six bytes needed.
    const std::vector<std::uint8_t> w1{0x10, 0, 0, 0, 0, 1}, w2{0x20, 0, 0, 0, 0, 2}, wl{0x30, 0, 0, 0, 0, 3},
        virt{0, 0, 0, 0x44, 0x55, 0x66}, shortAddress{1, 2, 3};
    struct Case {
        const char* name;
        std::vector<A> adapters;
        const char* chosen;
    };
    const std::vector<Case> cases = {
        {"the wireless adapter carries the connection",
         {{"eth1", w2, "10.0.0.2"}, {"eth0", w1, "10.0.0.1"}, {"wlan0", wl, "192.168.0.5", true}},
         "300000000003"},
        {"the wired connection adapter first",
         {{"wlan0", wl, "192.168.0.5", true}, {"eth1", w2, "192.168.0.5"}},
         "200000000002"},
        {"no connection adapter: the lowest wired",
         {{"eth1", w2, "10.0.0.2"}, {"eth0", w1, "10.0.0.1"}},
         "100000000001"},
        {"only wireless", {{"wlan0", wl, "10.0.0.9", true}}, "300000000003"},
        {"only a virtual adapter", {{"veth", virt, "192.168.0.5"}}, "000000445566"},
        {"no 6-byte address", {{"tun0", shortAddress, "10.8.0.1"}}, "000000000000"},
        {"nothing", {}, "000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseAdapterAddress(c.adapters, "192.168.0.5"), c.chosen) << c.name;
}

class LoginFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name give each test its own folder. One left by an earlier run is
        // removed first, since the tests rely on starting without a Login.ini.
        dir_ = fs::temp_directory_path() / ("vexaapi-loginunit-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Session() is shared by the whole process. The reset must precede the folder, or it would
        // wipe the path just set.
        Session() = SessionInfo{};
        Session().libraryFolder = dir_.string();
    }
    void TearDown() override
    {
        Session() = SessionInfo{};
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

using LoginIniFile = LoginFolder;

TEST_F(LoginIniFile, DefaultsThenRoundTrip)
{
    EXPECT_EQ(LoginIni::Path(dir_), dir_ / "Login.ini");
    LoginIni none = LoginIni::Read(dir_);  // no file: the defaults
    EXPECT_EQ(none.usePrivIp, 0);
    EXPECT_EQ(none.siseOnly, 0);
    EXPECT_EQ(none.passNoDlg, 0);
    ASSERT_TRUE(LoginIni::WriteMacAddress(dir_, "0A1B2C3D4E5F"));  // creates the file
    EXPECT_EQ(ovp::IniFile::GetString(LoginIni::Path(dir_), "LOGIN", "MACAddr", ""), "0A1B2C3D4E5F");

    ovp::IniFile::WriteString(LoginIni::Path(dir_), "LOGIN", "SET_PRIVIP", "010000000099");
    EXPECT_TRUE(LoginIni::Read(dir_).setPrivIp.empty());  // read only when USE_PRIVIP is on
    ovp::IniFile::WriteString(LoginIni::Path(dir_), "LOGIN", "USE_PRIVIP", "1");
    ovp::IniFile::WriteString(LoginIni::Path(dir_), "LOGIN", "SISEONLY", "1");
    ovp::IniFile::WriteString(LoginIni::Path(dir_), "CERT", "PASS_NO_DLG", "1");
    const LoginIni ini = LoginIni::Read(dir_);
    EXPECT_EQ(ini.usePrivIp, 1);
    EXPECT_EQ(ini.setPrivIp, "010000000099");
    EXPECT_EQ(ini.siseOnly, 1);
    EXPECT_EQ(ini.passNoDlg, 1);
    EXPECT_EQ(ovp::IniFile::GetString(LoginIni::Path(dir_), "LOGIN", "MACAddr", ""), "0A1B2C3D4E5F");
}

TEST(LoginReplies, ReadsStayInsideTheReply)
{
    // A login reply cut after its letter: every field reads as blanks, nothing past the end.
    const login::LoginReply shortReply = login::ReadLoginReply("0");
    EXPECT_EQ(shortReply.letter, '0');
    EXPECT_EQ(shortReply.code6, "      ");
    EXPECT_TRUE(shortReply.dn.empty());
    EXPECT_FALSE(shortReply.IsFreeMember());
    EXPECT_EQ(login::ReadLoginReply("").letter, '\0');
    EXPECT_TRUE(login::ReadLoginReply(SimLoginScript::LoginReply('0', "m", "CN=x", true)).IsFreeMember());

    // Counts from the server are capped by the records present and by 1,000.
    std::string sessions(65, ' ');
    // The head is 65 bytes with a five-digit count at offset 10, and records are 35 bytes. The
    // head claims 99,999, but 55 bytes hold one whole record and 20 bytes over, so one is read.
    sessions.replace(10, 5, "99999");
    sessions += std::string(35, 'a') + std::string(20, 'b');  // one whole record and a piece
    EXPECT_EQ(login::ReadSessionCount(sessions).sessions.size(), 1u);
    std::string many(65, ' ');
    many.replace(10, 5, "99999");
    many += std::string(35 * 1200, 'c');
    EXPECT_EQ(login::ReadSessionCount(many).sessions.size(), 1000u);

    std::string accounts(153, ' ');
    accounts[29] = '0';
    // The count sits at 147 to 151 in a 153-byte head, and records are 203 bytes long. The 303
    // bytes that follow give one whole account, while count still reports the claimed 7, so loops
    // must go by accounts.size().
    accounts.replace(147, 5, "00007");
    accounts += std::string(203, 'x') + std::string(100, 'y');
    const login::AccountListReply a = login::ReadAccountList(accounts);
    EXPECT_EQ(a.count, 7);
    EXPECT_EQ(a.accounts.size(), 1u);
    EXPECT_TRUE(login::ReadAccountList("12345").tooShort);
    EXPECT_EQ(login::ReadAccountList("123456").result, '\0');  // byte 29 is beyond the data

    EXPECT_FALSE(login::ReadRedirect(std::string(43, ' ')).redirect);
    const login::RedirectReply r = login::ReadRedirect("0000   other.host" + std::string(40, ' '));
    EXPECT_TRUE(r.redirect);
    EXPECT_EQ(r.server, "other.host");
    EXPECT_TRUE(login::ReadNotice(std::string(39, ' ')).ignored);
    EXPECT_FALSE(login::ReadNotice(std::string(1135, ' ')).hasTexts);
    // Had the letter been inside the 68 blanks it would read as a blank; the zero character tells
    // that the reply ended before it.
    EXPECT_EQ(login::ReadType2Reply(std::string(68, ' ')).letter, '\0');
}

TEST(LoginBlocks, CertificateLoginLengths)
{
    // Without a certificate: 316 bytes; signed with 128 bytes: 444, the length at 310 to 314.
    EXPECT_EQ(login::CertLoginBlock('1', "demo0001", "SC13", "CN=x", "01", {}).size(), 316u);
    // The length takes 310 to 314 and the last byte, 443, is a blank, which leaves 315 to 442 for
    // the 128 signature bytes.
    const std::string signedBlock = login::CertLoginBlock('3', "demo0001", "SC13", "CN=x", "01", std::string(128, 's'));
    EXPECT_EQ(signedBlock.size(), 444u);
    EXPECT_EQ(signedBlock.substr(310, 5), "00128");
    EXPECT_EQ(signedBlock.back(), ' ');
    // User and password are fixed at eight characters: longuserid is cut to longuser and pw gets
    // six blanks. The two single characters and the 15-character address follow.
    EXPECT_EQ(login::RealLoginBlock("longuserid", "pw", '0', 's', "127.000.000.001"),
              "longuserpw      0s127.000.000.001");
    // After a leading S and the six-character key, the user id adds just four characters, so
    // demo0001 becomes demo.
    EXPECT_EQ(login::UserRegistration("SC6XYZ", "demo0001"), "SSC6XYZdemo");
    SessionEntry e;
    std::memcpy(e.sessionKey, "K00003", 6);
    std::memcpy(e.loginDateTime, "20261214091200", 14);
    std::memcpy(e.pcAddress, "010.000.000.012", 15);
    // This reads as demo0001, K00003, a single 3 and the address; the 3 after the key is not part
    // of it.
    EXPECT_EQ(login::ForceCloseBlock("demo0001", e), "demo0001K000033010.000.000.012");
    EXPECT_EQ(login::CloseConfirmBlock(e), "20261214091200K00003");
}

// The certificate module over the kit stand-in: loading, and each selection outcome.
class CertModule : public LoginFolder {
protected:
    void SetUp() override
    {
        LoginFolder::SetUp();
        fs::create_directories(dir_ / "kit");
        ::setenv("SKCOMMIF_HOME", (dir_ / "kit").c_str(), 1);
        // The module is one object for the process, and Init does not load again while it is
        // loaded, so a module left over from another test would spoil the checks on loading.
        CCertModule::Instance().Unload();
    }
    void TearDown() override
    {
        // Unloading comes before the base class removes the folder and resets the session, so the
        // module does not outlive them.
        CCertModule::Instance().Unload();
        LoginFolder::TearDown();
    }
    static fs::path Bin() { return std::getenv("OV_BIN_DIR"); }
    static const CertifiedKey& Authority()
    {
        static const CertifiedKey ca = FixtureCertificates::MakeAuthority("ovsim broker CA");
        return ca;
    }
};

TEST_F(CertModule, LoadsFromTheSecondFolderWithoutChangingDirectory)
{
    CCertModule& m = CCertModule::Instance();
    const fs::path before = fs::current_path();
    EXPECT_EQ(m.Init(dir_, dir_ / "missing"), -1);
    EXPECT_FALSE(m.loaded());
    EXPECT_EQ(m.Init(dir_, Bin()), 0);
    EXPECT_TRUE(m.loaded());
    EXPECT_EQ(fs::current_path(), before);
    // dir_ holds no kit, as the first Init showed, so 0 here comes from the module that is already
    // loaded.
    EXPECT_EQ(m.Init(dir_, dir_), 0);                          // already loaded: not loaded again
    EXPECT_EQ(m.SelectCertificate("", "demo0001", "pw"), -5);  // loaded, but nothing in the store
}

TEST_F(CertModule, SelectionOutcomes)
{
    CCertModule& m = CCertModule::Instance();
    ASSERT_EQ(m.Init(Bin(), {}), 0);
    ASSERT_TRUE(IssueKitCertificate(Authority(), dir_ / "kit", "demo0001", "certpw12"));
    // The last argument, -3600, yields a certificate that has already expired, for the -4 case
    // below.
    ASSERT_TRUE(IssueKitCertificate(Authority(), dir_ / "kit", "old00001", "certpw12", -3600));
    const std::string dn = "CN=demo0001,O=ovsim broker";
    struct Case {
        const char* name;
        std::string dn;
        const char* password;
        int result;
    };
    const std::vector<Case> cases = {
        {"selected", dn, "certpw12", 0},
        {"wrong password", dn, "nope", -3},
        {"expired", "CN=old00001,O=ovsim broker", "certpw12", -4},
        {"no certificate for the DN", "CN=nobody,O=ovsim broker", "certpw12", -5},
        {"password prompt cancelled", dn, "", -6},  // no desktop here: the prompt cannot be answered
        {"DN in mixed case with trailing blanks", "cn=DEMO0001,o=ovsim broker   ", "certpw12", 0},
    };
    for (const Case& c : cases) {
        // The rows share one module, so a failure must also clear the selection left by a success:
        // after the first row, the wrong password leaves nothing selected.
        EXPECT_EQ(m.SelectCertificate(c.dn, "demo0001", c.password), c.result) << c.name;
        EXPECT_EQ(m.selected(), c.result == 0) << c.name;
    }
    // A DN of 256 blanks is handed to the kit as an empty text (which matches every certificate;
    // two here, and no desktop to choose: cancelled); an empty password leaves byte 68 zero.
    EXPECT_EQ(m.SelectCertificate(std::string(256, ' '), "demo0001", ""), -6);
    EXPECT_EQ(m.selectionArea()[kSkDnAt], 0);
    EXPECT_EQ(m.selectionArea()[kSkPasswordAt], 0);

    ASSERT_EQ(m.SelectCertificate(dn, "demo0001", "certpw12"), 0);
    std::string signature, key;
    EXPECT_EQ(m.SignUserId(signature), 0);
    // More than 128 bytes means that the result holds more than the bare signature, which for this
    // key is the 128 bytes that Sign returns below.
    EXPECT_GT(signature.size(), 128u);
    EXPECT_EQ(m.ExtractPublicKey(key), 0);
    EXPECT_GT(key.size(), 100u);
    Bytes order;
    EXPECT_TRUE(m.Sign(AsBytes("order bytes"), order));
    EXPECT_EQ(order.size(), 128u);  // the bare RSA signature of the 1024-bit key
    m.Reset();
    // Reset drops the selection, and each of the three calls that worked above now refuses.
    EXPECT_EQ(m.SignUserId(signature), -1);
    EXPECT_EQ(m.ExtractPublicKey(key), -1);
    EXPECT_FALSE(m.Sign(AsBytes("order bytes"), order));
}

}  // namespace

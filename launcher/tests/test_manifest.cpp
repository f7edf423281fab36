// The manifest's pure rules as tables: which record's file is fetched (CheckManifestEntry), which
// names stay inside their folder, which EXEC parameters are a relay host, port and member, which
// signatures hold, and how the text splits into records with or without a byte-order mark.
#include <zlib.h>

#include "common/update/UpdateCheck.h"
#include "launcher/ManifestUpdate.h"
#include "launcher/tests/LauncherTestSupport.h"

namespace ov2run {
namespace {
using namespace test;
using ov::Packet;

// Works out the CRC-32 with zlib directly, so the expected values in the tables do not come from
// the code under test. The inner call with Z_NULL gives zlib's starting value, and the outer one
// runs over the bytes; the result fits 32 bits although zlib returns a wider type.
std::uint32_t Crc(const std::string& s)
{
    return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), uInt(s.size()));
}

// Wraps the tags into one record. The text is taken as UTF-8 and handed to Packet as UTF-16.
Packet Record(const std::string& tags)
{
    return Packet(QString::fromStdString("<PKT>" + tags + "</PKT>").toStdU16String());
}

// Each row asks about one record against the same prepared folder. The answer is the path to
// fetch, or an empty path when the file stays or the record is refused.
TEST(CheckManifestEntry, FetchesWhatIsMissingOrDiffersAndNothingOutsideItsFolder)
{
    // The folder comes back in canonical form, which matters because paths are compared as text:
    // an expected path with a leftover ".." would not equal the same place written plainly.
    const fs::path root = FreshFolder("check-entry");
    const Folders folders{root / "app", root / "desktop"};
    // Makes "app" on the way to "sub". The desktop folder is not made here, which the check after
    // the loop relies on.
    fs::create_directories(folders.program / "sub");
    fs::create_directories(root / "outside");
    // "linked\new.dat" has no ".." in it and still ends in "outside", so looking at the name's
    // text alone would let it through.
    fs::create_directory_symlink(root / "outside", folders.program / "linked");
    const std::string bytes = "program bytes \xff";
    Write(folders.program / "OV2", bytes);
    // The manifest calls this module "sub\VexaAPI.dll". Its row expects no fetch, which holds only
    // if that name is turned into this one before the file is looked up.
    Write(folders.program / "sub" / "libVexaAPI.so", bytes);
    fs::create_directory(folders.program / "unreadable");  // opens, but every read fails
    const std::string crc = std::to_string(Crc(bytes));
    // The same 32 bits written as a signed number: a CRC of 0xFFFFFFFF would read "-1" here and
    // "4294967295" above. Both spellings have to match the file.
    const std::string signedCrc = std::to_string(std::int32_t(Crc(bytes)));
    const std::string sha = ov::update::Sha256Hex(bytes);
    const std::string size = std::to_string(bytes.size());
    const fs::path fetchNew = folders.program / "new.dat";

    struct Case {
        const char* what;
        std::string tags;
        fs::path fetched;  // empty: stays
    };
    // The refused rows with a name ask for new.dat, which does not exist, so a refusal that
    // stopped working would show up as a path instead of an empty one. For example
    // "sub\..\..\new.dat" goes into sub, back to app, then up to the root, outside the program
    // folder. The two digest rows set CRC and SHA256 against each other: the digest decides both
    // times.
    const Case cases[] = {
        {"not a file record", "<TYPE>EXEC</TYPE><DIR>APPPATH</DIR><FILE>new.dat</FILE>", {}},
        {"missing file, no CRC", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>new.dat</FILE><CRC></CRC>", fetchNew},
        {"program name in its Windows form", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2.exe</FILE><CRC>1</CRC>",
         folders.program / "OV2"},
        {"module below a folder",
         "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>sub\\VexaAPI.dll</FILE><CRC>" + crc + "</CRC>",
         {}},
        {"desktop", "<TYPE>FILE</TYPE><DIR>DESKTOP</DIR><FILE>OV2.desktop</FILE>", folders.desktop / "OV2.desktop"},
        {"system folder refused", "<TYPE>FILE</TYPE><DIR>SYSTEM</DIR><FILE>new.dat</FILE>", {}},
        {"unknown folder", "<TYPE>FILE</TYPE><DIR>WINDIR</DIR><FILE>new.dat</FILE>", {}},
        {"COM registration refused", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>new.dat</FILE><REG>Y</REG>", {}},
        {"parent folder", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>..\\new.dat</FILE>", {}},
        {"parent inside the name", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>sub\\..\\..\\new.dat</FILE>", {}},
        {"absolute", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>/etc/new.dat</FILE>", {}},
        {"drive", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>C:\\new.dat</FILE>", {}},
        {"leading backslash", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>\\new.dat</FILE>", {}},
        {"through a link out of the folder", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>linked\\new.dat</FILE>", {}},
        {"empty name", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE></FILE>", {}},
        {"existing, no CRC", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE><CRC></CRC>", {}},
        {"same CRC, unsigned", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE><CRC>" + crc + "</CRC>", {}},
        {"same CRC, signed", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE><CRC>" + signedCrc + "</CRC>", {}},
        {"other CRC", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE><CRC>12345</CRC>", folders.program / "OV2"},
        {"same digest",
         "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE><CRC>1</CRC><SIZE>" + size + "</SIZE><SHA256>" + sha +
             "</SHA256>",
         {}},
        {"other digest, same CRC",
         "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>OV2</FILE><CRC>" + crc + "</CRC><SIZE>" + size + "</SIZE><SHA256>" +
             ov::update::Sha256Hex("x") + "</SHA256>",
         folders.program / "OV2"},
        {"a read error keeps the file", "<TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>unreadable</FILE><CRC>1</CRC>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckManifestEntry(Record(c.tags), folders), c.fetched);
    }
    // Nothing in this test makes the desktop folder, so it must have come from the checks above.
    EXPECT_TRUE(fs::is_directory(folders.desktop));
    fs::remove_all(root);
}

// Parameters are accepted whole or not at all: one bad part gives nullopt, not a shortened list.
// Extra spaces around the parts do no harm.
TEST(ExecArguments, OnlyARelayHostPortAndMemberNumber)
{
    using Args = std::vector<std::string>;
    struct Case {
        std::u16string params;
        std::optional<Args> args;
    };
    // The port rows sit just outside the range on both sides, 0 and 65536. A host that starts with
    // a dash is refused too, as a program given it as an argument could take it for an option.
    const Case cases[] = {
        {u" 127.0.0.1 8484 1234", Args{"127.0.0.1", "8484", "1234"}},
        {u" relay.example.co.kr 8484 99", Args{"relay.example.co.kr", "8484", "99"}},
        {u"  127.0.0.1   8484  1234  ", Args{"127.0.0.1", "8484", "1234"}},
        {u" 127.0.0.1 8484", std::nullopt},
        {u" 127.0.0.1 8484 1234 --extra", std::nullopt},
        {u" 127.0.0.1;id 8484 1234", std::nullopt},
        {u" $(id) 8484 1234", std::nullopt},
        {u" -display 8484 1234", std::nullopt},
        {u" 127.0.0.1 84a4 1234", std::nullopt},
        {u" 127.0.0.1 0 1234", std::nullopt},
        {u" 127.0.0.1 65536 1234", std::nullopt},
        {u" 127.0.0.1 8484 12-4", std::nullopt},
        {u" 127.0.0.1 8484 ", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.params).toStdString());
        EXPECT_EQ(ExecArguments(c.params), c.args);
    }
}

// The first row is the control: without it, a check that refused everything would pass the other
// rows.
TEST(ManifestSignature, HoldsOnlyForTheSignedBytesUnderTheBuiltInKey)
{
    Site site;
    site.update.Publish("OV2", StandIn("v1"));
    const std::string manifest = site.update.Manifest(), signature = site.update.Signature();
    std::string changed = manifest;
    // Flips the lowest bit of the middle byte; the length stays the same.
    changed[changed.size() / 2] ^= 1;
    std::string otherSignature = signature;
    // Swaps one Base64 letter for another, so the text still decodes and the row tests the
    // signature itself, not the decoding. The fourth letter carries the low six bits of the third
    // byte, so the change does reach the decoded bytes.
    otherSignature[3] = otherSignature[3] == 'A' ? 'B' : 'A';
    // Used with the untouched manifest and signature, so that row fails if the key argument is
    // ignored.
    const std::string otherKey =
        "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEAh+swea6ThMxMq0d140n7imEKQ1GG2B/IhWy5ADrBzRM=\n"
        "-----END PUBLIC KEY-----\n";
    struct Case {
        const char* what;
        std::string bytes, signature, key;
        bool holds;
    };
    const Case cases[] = {
        {"as served", manifest, signature, std::string(ov::update::BuiltInPublicKey()), true},
        {"one bit of the manifest changed", changed, signature, std::string(ov::update::BuiltInPublicKey()), false},
        {"another signature", manifest, otherSignature, std::string(ov::update::BuiltInPublicKey()), false},
        {"no signature", manifest, "", std::string(ov::update::BuiltInPublicKey()), false},
        {"not Base64", manifest, "!!!!", std::string(ov::update::BuiltInPublicKey()), false},
        {"another key", manifest, signature, otherKey, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ov::update::VerifyManifestSignature(c.bytes, c.signature, c.key), c.holds) << c.what;
}

TEST(ManifestText, RecordsWithOrWithoutAByteOrderMark)
{
    // Three closed records, with and without a line break between them, then a fourth that has no
    // end tag and must be dropped.
    const std::string body =
        "<PKT><RTN>OK</RTN></PKT>\r\n<PKT><TYPE>FILE</TYPE></PKT>\r\n<PKT><N>%</N></PKT><PKT>no end";
    for (const std::string& prefix : {std::string("\xEF\xBB\xBF"), std::string()}) {
        const auto records = ov::update::SplitManifest(ov::update::DecodeManifest(prefix + body));
        // An ASSERT, because the lines below index the records and would read past the end of a
        // shorter list.
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].GetTag("RTN"), u"OK");
        EXPECT_EQ(records[1].GetTag("TYPE"), u"FILE");
        EXPECT_EQ(records[2].GetTag("N"), u"\uFF05");  // '%' kept as the full-width sign
    }
}

TEST(FileChecks, AReadErrorIsNoChecksum)
{
    const fs::path root = FreshFolder("file-checks");
    Write(root / "f", "abc");
    fs::create_directory(root / "d");
    // An optional compared with a plain value is equal only if it holds one, so a failed read
    // cannot pass here.
    EXPECT_EQ(ov::update::FileCrc32(root / "f"), 0x352441C2u);
    EXPECT_EQ(ov::update::FileSha256Hex(root / "f"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two ways to fail: a directory can be opened but not read, and a missing file cannot be
    // opened. Both must give nullopt and not 0, since 0 is the real CRC-32 of an empty file.
    for (const fs::path& bad : {root / "d", root / "missing"}) {
        EXPECT_EQ(ov::update::FileCrc32(bad), std::nullopt) << bad;
        EXPECT_EQ(ov::update::FileSha256Hex(bad), std::nullopt) << bad;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace ov2run

// Text files of the user-interface program: UTF-16LE with BOM and CR LF, and UTF-8, read by
// their byte-order mark; and the case-free comparisons.
#include "platform/tests/ScratchFileTest.h"
#include "platform/text/Lines.h"
#include "platform/text/TextCompare.h"
#include "platform/text/TextFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using ovp::LineEnds;
using ovp::TextEncoding;
using ovp::TextFile;

class TextFileTest : public ScratchFileTest {
protected:
    TextFileTest() : ScratchFileTest("textfile-test-", "grid_1_111.grd") {}
};

TEST_F(TextFileTest, WritesEachFormByteForByte)
{
    struct Case {
        TextEncoding encoding;
        LineEnds ends;
        std::string bytes;
    } cases[] = {
        {TextEncoding::Utf16LeBom, LineEnds::Crlf,
         std::string("\xFF\xFE"
                     "A\0\r\0\n\0\x00\xAC\r\0\n\0",
                     14)},
        {TextEncoding::Utf16LeBom, LineEnds::AsGiven,
         std::string("\xFF\xFE"
                     "A\0\n\0\x00\xAC\r\0\n\0",
                     12)},
        {TextEncoding::Utf8, LineEnds::Crlf, "A\r\n\xEA\xB0\x80\r\n"},
        {TextEncoding::Utf8Bom, LineEnds::AsGiven,
         "\xEF\xBB\xBF"
         "A\n\xEA\xB0\x80\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(TextFile::Write(file_, u"A\n가\r\n", c.encoding, c.ends));
        EXPECT_EQ(Read(), c.bytes);
        TextEncoding found{};
        EXPECT_EQ(TextFile::Read(file_, &found), c.ends == LineEnds::Crlf ? u"A\r\n가\r\n" : u"A\n가\r\n");
        EXPECT_EQ(found, c.encoding);
        ASSERT_TRUE(TextFile::WriteUtf8(file_, "A\n가\r\n", c.encoding, c.ends));
        EXPECT_EQ(Read(), c.bytes);
        EXPECT_EQ(TextFile::ReadUtf8(file_), c.ends == LineEnds::Crlf ? "A\r\n가\r\n" : "A\n가\r\n");
    }
}

TEST_F(TextFileTest, ReadsWhatOlderFilesHold)
{
    // Layout files of the older program end lines CR CR LF; a cut-off unit and bad UTF-8 do not stop a read.
    Put(std::string("\xFF\xFE"
                    "1\0\r\0\r\0\n\0"
                    "2\0\r\0\r\0\n\0"
                    "x",
                    19));
    std::optional<std::u16string> text = TextFile::Read(file_);
    ASSERT_TRUE(text);
    EXPECT_EQ(TextFile::SplitLines(*text), (std::vector<std::u16string>{u"1", u"2", u"\xFFFD"}));

    Put("ok\n\xFF\n");
    TextEncoding found{};
    EXPECT_EQ(TextFile::Read(file_, &found), u"ok\n\xFFFD\n");
    EXPECT_EQ(found, TextEncoding::Utf8);

    EXPECT_FALSE(TextFile::Read(dir_ / "absent"));
    EXPECT_EQ(TextFile::SplitLines(u""), std::vector<std::u16string>{});
    EXPECT_EQ(TextFile::SplitLines(u"a\n\nb"), (std::vector<std::u16string>{u"a", u"", u"b"}));
}

TEST(Lines, OneSplitterForFilesAndAnswers)
{
    using Cr = ovp::CarriageReturns;
    using V = std::vector<std::string_view>;
    struct Case {
        std::string_view text;
        Cr cr;
        V lines;
    } cases[] = {
        {"", Cr::Drop, {}},
        {"\n", Cr::Drop, {""}},
        {"a", Cr::Drop, {"a"}},
        {"a\n", Cr::Drop, {"a"}},  // a final line end starts no empty line
        {"a\n\nb", Cr::Drop, {"a", "", "b"}},
        {"a\r\nb\r\n", Cr::Drop, {"a", "b"}},
        {"a\r\r\nb", Cr::Drop, {"a", "b"}},  // CR CR LF of older files
        {"a\rb\n", Cr::Drop, {"a\rb"}},      // a CR inside a line is no line end
        {"\r\n", Cr::Drop, {""}},
        {"a\r\nb\r", Cr::Keep, {"a\r", "b\r"}},
        {"x|1\ny|2\n", Cr::Keep, {"x|1", "y|2"}},
        {"\n\n", Cr::Keep, {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ovp::SplitLines(c.text, c.cr), c.lines) << testing::PrintToString(std::string(c.text));
        // The same rules for UTF-16 text.
        const std::u16string wide(c.text.begin(), c.text.end());
        const auto wideLines = ovp::SplitLines(std::u16string_view(wide), c.cr);
        ASSERT_EQ(wideLines.size(), c.lines.size());
        for (std::size_t i = 0; i < wideLines.size(); ++i)
            EXPECT_EQ(std::u16string(wideLines[i]), std::u16string(c.lines[i].begin(), c.lines[i].end()));
    }
}

TEST_F(TextFileTest, ReadsOnlyRegularFilesWithinTheLimit)
{
    // What a user or a hostile program may leave under a settings file's name: a fifo nobody
    // writes (an open that waits would hold start-up), an endless device, a folder, a huge file.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero.cfg");
    fs::create_directory(dir_ / "folder.cfg");
    {
        std::ofstream(dir_ / "huge.cfg") << "x";
        fs::resize_file(dir_ / "huge.cfg", TextFile::kMaxBytes + 1);  // sparse: no disk used
    }
    struct Case {
        fs::path file;
        ovp::FileRead result;
    } cases[] = {
        {file_, ovp::FileRead::NotRegular},
        {dir_ / "zero.cfg", ovp::FileRead::NotRegular},
        {dir_ / "folder.cfg", ovp::FileRead::NotRegular},
        {dir_ / "huge.cfg", ovp::FileRead::TooLarge},
        {dir_ / "absent.cfg", ovp::FileRead::Missing},
    };
    for (const Case& c : cases) {
        auto read = std::async(std::launch::async, [&] {
            ovp::FileRead result = ovp::FileRead::Ok;
            const bool got = TextFile::Read(c.file, nullptr, &result).has_value();
            return std::make_pair(got, result);
        });
        if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Release a reader stuck in opening the fifo, so the test ends with its failure.
            ::close(::open(c.file.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << c.file << ": the read waited";
        }
        const auto [got, result] = read.get();
        EXPECT_FALSE(got) << c.file;
        EXPECT_EQ(result, c.result) << c.file;
    }
}

TEST(TextCompare, FoldsCaseOnlyWhereTheTextHasIt)
{
    struct Case {
        std::string a;
        std::string b;
        int sign;
    } bytes[] = {
        {"vip.broker.co.kr", "VIP.Broker.CO.KR", 0},
        {"abc", "ABD", -1},
        {"abcd", "ABC", 1},
        {"", "", 0},
        {"[", "a", -1},               // '[' sorts below the folded letter, as with lower-case folding
        {"가A", "가a", 0},            // UTF-8: ASCII after a multi-byte character still folds
        {"\xC3\xA9", "\xC3\x89", 1},  // é and É: bytes beyond ASCII compare as they are
    };
    for (const Case& c : bytes) {
        int r = ovp::CompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(ovp::EqualsNoCase(c.a, c.b), c.sign == 0);
    }
    EXPECT_TRUE(ovp::StartsWithNoCase("CSPAT00600", "cspat"));
    EXPECT_FALSE(ovp::StartsWithNoCase("CS", "cspat"));

    // CP949: 똠 is 8C 63 and 뚜 is 8C 43; folding the trail byte would make them equal.
    EXPECT_NE(ovp::CompareNoCaseCp949("\x8C\x63", "\x8C\x43"), 0);
    EXPECT_EQ(ovp::CompareNoCaseCp949("a\x8C\x63Z", "A\x8C\x63z"), 0);
    EXPECT_LT(ovp::CompareNoCaseCp949("ab", "ABC"), 0);
    EXPECT_GT(ovp::CompareNoCaseCp949("\x8C", "A"), 0);

    EXPECT_TRUE(ovp::EqualsNoCase(u"Ｓａｍｓｕｎｇ 전자", u"ｓＡＭＳＵＮＧ 전자"));
    EXPECT_TRUE(ovp::StartsWithNoCase(u"KODEX 200", u"kodex"));
    EXPECT_LT(ovp::CompareNoCase(u"apple", u"BANANA"), 0);
    EXPECT_FALSE(ovp::EqualsNoCase(u"삼성", u"삼성전자"));
}

}  // namespace

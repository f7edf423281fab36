// The engine's practice book: the game money and the registrations answered as the user interface
// reads them (kind 1007 IDX 1, 2 and 4), kept across a restart in its file, what a damaged file
// still holds kept, and a request that would corrupt the list refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/records/CPKT.h"
#include "engine/practice/PracticeBook.h"
#include "platform/testing/ProcessFolder.h"

namespace ove {
namespace {

namespace fs = std::filesystem;
using Packet = ov::EnginePacket;

// Removes only the named file, not its neighbours, so copies put aside beside it stay until the
// folder is deleted. A file or parent folder that is not there is no error, and "gone/qlm.dat"
// relies on that.
fs::path FreshFile(const char* name)
{
    // Created on the first call and shared by the tests of this process. Deleting the folder does
    // not build the object again, so a test that needs the folder afterwards has to create it, as
    // the damage test does.
    static const ovp::test::ProcessFolder folder("ove1-practice-");
    fs::remove(folder.path() / name);
    return folder.path() / name;
}

// Turns a missing answer into the text "none", so a request the book does not answer can sit in
// the same table of expected texts as the answered ones.
std::string Ask(PracticeBook& book, const std::string& tags, const PracticeBook::QuoteOf& quotes = {})
{
    auto answer = book.Answer(Packet("<PKT><GBN>1007</GBN>" + tags + "</PKT>"), quotes);
    return answer ? answer->GetText() : "none";
}

TEST(PracticeBook, AnswersGameMoneyRegistrationsAndTheListWithQuotes)
{
    PracticeBook book;
    // Replaces the clock, so the registration date in the list lines below is the fixed 20261215.
    book.today = [] { return std::string("20261215"); };
    // The '|' in the name is deliberate: it separates the fields of a list line, so the book has
    // to turn it into a space, and the answers show "Samsung A".
    const std::string reg = "<IDX>2</IDX><SHCODE>005930</SHCODE><HNAME>Samsung|A</HNAME><MARKET>1</MARKET>";
    // The cases share one book and depend on their order. The refused -1 must still show the
    // 5000000 set before it, the first stock gets number 1 and the second number 2, and the last
    // change finds number 1 because the two refused changes left it alone.
    struct Case {
        const char* what;
        std::string request;
        std::string answer;
    } cases[] = {
        {"game money", "<IDX>1</IDX><GAMEMONEY>5000000</GAMEMONEY>",
         "<PKT><GBN>1007</GBN><IDX>1</IDX><RESULT>OK</RESULT><GAMEMONEY>5000000</GAMEMONEY></PKT>"},
        {"negative game money", "<IDX>1</IDX><GAMEMONEY>-1</GAMEMONEY>",
         "<PKT><GBN>1007</GBN><IDX>1</IDX><RESULT>FAIL</RESULT><GAMEMONEY>5000000</GAMEMONEY></PKT>"},
        {"a new stock", reg + "<PROC>1</PROC><MMTP>1</MMTP><BUYPRC>70000</BUYPRC><AUTOREM>1</AUTOREM>",
         "<PKT><GBN>1007</GBN><IDX>2</IDX><RESULT>OK</RESULT><PROC>1</PROC><SHCODE>005930</SHCODE>"
         "<HNAME>Samsung A</HNAME></PKT>"},
        {"an alarm trade without price", reg + "<PROC>2</PROC><SEQ>1</SEQ><MMTP>1</MMTP>",
         "<PKT><GBN>1007</GBN><IDX>2</IDX><RESULT>FAIL</RESULT><PROC>2</PROC><SHCODE>005930</SHCODE>"
         "<HNAME>Samsung A</HNAME></PKT>"},
        {"a change of a registration that is not there", reg + "<PROC>2</PROC><SEQ>9</SEQ><MMTP>0</MMTP>",
         "<PKT><GBN>1007</GBN><IDX>2</IDX><RESULT>FAIL</RESULT><PROC>2</PROC><SHCODE>005930</SHCODE>"
         "<HNAME>Samsung A</HNAME></PKT>"},
        {"a code that could break the line", "<IDX>2</IDX><SHCODE>00|59</SHCODE><PROC>1</PROC>",
         "<PKT><GBN>1007</GBN><IDX>2</IDX><RESULT>FAIL</RESULT><PROC>1</PROC><SHCODE></SHCODE><HNAME></HNAME></PKT>"},
        {"a second stock", "<IDX>2</IDX><SHCODE>000660</SHCODE><HNAME>Hynix</HNAME><PROC>1</PROC><MMTP>2</MMTP>",
         "<PKT><GBN>1007</GBN><IDX>2</IDX><RESULT>OK</RESULT><PROC>1</PROC><SHCODE>000660</SHCODE>"
         "<HNAME>Hynix</HNAME></PKT>"},
        {"a change by SEQ", reg + "<PROC>2</PROC><SEQ>1</SEQ><MMTP>0</MMTP><BUYPRC>5</BUYPRC><AUTOREM>0</AUTOREM>",
         "<PKT><GBN>1007</GBN><IDX>2</IDX><RESULT>OK</RESULT><PROC>2</PROC><SHCODE>005930</SHCODE>"
         "<HNAME>Samsung A</HNAME></PKT>"},
        {"an unknown IDX", "<IDX>9</IDX>", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(book, c.request), c.answer) << c.what;

    ov::CPKT quote;
    quote.price = 71500;
    quote.sign = 2;
    quote.change = 500;
    quote.changeRate = 0.7;
    quote.time = 93000;
    quote.volume = 1234567;
    // Hands out a pointer to the local quote, which therefore has to outlive the request below.
    // Codes other than 005930 get null, meaning no quote.
    const auto quotes = [&](const std::string& code) { return code == "005930" ? &quote : nullptr; };
    const Packet list(Ask(book, "<IDX>4</IDX><P_SHCODES>005930|</P_SHCODES>", quotes));
    // The sixth field is the trade type: 0 for the first stock after its change by SEQ, 2 for the
    // second as registered. The BUYPRC 5 sent along with MMTP 0 does not appear in the line.
    EXPECT_EQ(list.GetTag("DATA"), "1|20261215|005930|Samsung A|0|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0\n"
                                   "2|20261215|000660|Hynix|0|2|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0\n");
    EXPECT_EQ(list.GetTag("GAMEMONEY"), "5000000");
    // The quote line reads back as the quote it came from, the code last.
    const std::string line = list.GetTag("DATA1");
    ASSERT_EQ(line.back(), '\n');
    ov::CPKT back;
    // The newline is cut off first because the code is the last field and would otherwise read
    // back as "005930" plus a line end.
    back.ParseFields(std::string_view(line).substr(0, line.size() - 1), '|');
    EXPECT_EQ(back.price, 71500);
    EXPECT_EQ(back.sign, 2);
    EXPECT_EQ(back.change, 500);
    EXPECT_DOUBLE_EQ(back.changeRate, 0.7);
    EXPECT_EQ(back.volume, 1234567);
    EXPECT_EQ(back.code, "005930");

    // The request carries no HNAME, so the name in the answer comes from the registration being
    // deleted.
    EXPECT_EQ(Ask(book, "<IDX>2</IDX><SHCODE>005930</SHCODE><PROC>3</PROC><SEQ>1</SEQ>"),
              "<PKT><GBN>1007</GBN><IDX>2</IDX><RESULT>OK</RESULT><PROC>3</PROC><SHCODE>005930</SHCODE>"
              "<HNAME>Samsung A</HNAME></PKT>");
    EXPECT_NE(Ask(book, "<IDX>2</IDX><SHCODE>005930</SHCODE><PROC>3</PROC><SEQ>1</SEQ>").find("<RESULT>FAIL"),
              std::string::npos)
        << "deleting twice fails";
    // Stops the test here if the list is empty, because the next line indexes into it.
    ASSERT_EQ(book.Registrations().size(), 1u);
    EXPECT_EQ(book.Registrations()[0].code, "000660");
}

TEST(PracticeBook, KeepsItsStateAcrossARestart)
{
    const fs::path file = FreshFile("qlm.dat");
    {
        // The inner block ends the first book before the second one opens the same file. No save
        // is called: each accepted change has to reach the file by itself.
        PracticeBook book(file);
        Ask(book, "<IDX>1</IDX><GAMEMONEY>3000000</GAMEMONEY>");
        Ask(book, "<IDX>2</IDX><SHCODE>035720</SHCODE><HNAME>Kakao</HNAME><PROC>1</PROC><MMTP>0</MMTP>");
        Ask(book, "<IDX>2</IDX><SHCODE>005930</SHCODE><HNAME>Samsung</HNAME><PROC>1</PROC><MMTP>2</MMTP>");
        // Deletes the older registration, so the one that remains has number 2 and a book that
        // renumbered on loading would show 1.
        Ask(book, "<IDX>2</IDX><SHCODE>035720</SHCODE><PROC>3</PROC><SEQ>1</SEQ>");
    }
    {
        PracticeBook again(file);
        EXPECT_EQ(again.GameMoney(), 3000000);
        ASSERT_EQ(again.Registrations().size(), 1u);
        EXPECT_EQ(again.Registrations()[0].code, "005930");
        EXPECT_EQ(again.Registrations()[0].seq, 2);
        EXPECT_EQ(again.Registrations()[0].tradeType, 2);
        // Numbers go on after the highest kept, never reusing a deleted one's.
        Ask(again, "<IDX>2</IDX><SHCODE>035720</SHCODE><HNAME>Kakao</HNAME><PROC>1</PROC><MMTP>0</MMTP>");
        // The same stock that had number 1 comes back as a new registration; 2 is the highest
        // kept, so it gets 3.
        EXPECT_EQ(again.Registrations().back().seq, 3);
    }
    fs::remove_all(file.parent_path());
}

// A registration line as the book writes it: 30 fields, the code third.
std::string Line(int seq, const std::string& code)
{
    // Four pieces are written here and the loop adds indexes 4 to 29, 26 zeros, which makes the 30
    // fields.
    std::string out = std::to_string(seq) + "|20261215|" + code + "|Name";
    for (int i = 4; i < 30; ++i)
        out += "|0";
    return out + "\n";
}

TEST(PracticeBook, ADamagedFileKeepsWhatCanBeReadAndGoesAsideWhole)
{
    // Every line that reads is kept; the file as it was is kept aside before the first save, and
    // the user is told once. A file too large to read is kept aside whole and the book starts empty.
    const std::string good = Line(1, "005930") + Line(2, "000660");
    // The padding alone is one byte over 1 MiB. The header and two good lines stand in front, so a
    // book that read just the beginning would keep 2 registrations and 100 in money instead of
    // nothing.
    const std::string huge = "QLM1|100|3\n" + good + std::string((1 << 20) + 1, '\n');
    // Money and registrations are recovered separately: a missing header or a negative amount
    // gives money 0 but still keeps both lines. For a number used twice the first line wins, so
    // 035720 is dropped and 000660 stays last.
    struct Damage {
        const char* what;
        std::string text;
        std::int64_t money;
        std::size_t kept;
    } damages[] = {
        {"a cut line", "QLM1|100|3\n" + good + "3|20261215|035720|Ka", 100, 2},
        {"a stray line", "QLM1|100|3\n" + Line(1, "005930") + "hello\n" + Line(2, "000660"), 100, 2},
        {"a code with a space", "QLM1|100|3\n" + good + Line(3, "00 59"), 100, 2},
        {"a number twice", "QLM1|100|3\n" + good + Line(2, "035720"), 100, 2},
        {"no header", good, 0, 2},
        {"negative money", "QLM1|-5|2\n" + good, 0, 2},
        {"over 1 MiB", huge, 0, 0},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const fs::path file = FreshFile("qlm.dat");
        // Clears the whole folder because the copy put aside by the previous case would make the
        // count of such files 2. The folder must exist again before the damaged text is written.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the book opens it. Binary mode keeps the bytes unchanged for the comparison with the
        // copy.
        std::ofstream(file, std::ios::binary) << d.text;
        {
            PracticeBook book(file);
            EXPECT_EQ(book.GameMoney(), d.money);
            ASSERT_EQ(book.Registrations().size(), d.kept);
            // The oversized file leaves no registrations, and back() on an empty list is
            // undefined.
            if (d.kept) {
                EXPECT_EQ(book.Registrations().back().code, "000660");
            }
            const std::string notice = book.TakeNotice();
            EXPECT_FALSE(notice.empty());
            EXPECT_TRUE(book.TakeNotice().empty());  // told once
            // Looks for the copy by the beginning of its name, since the test does not know the
            // rest; the notice is then checked for the full name.
            std::vector<fs::path> aside;
            for (const auto& e : fs::directory_iterator(file.parent_path()))
                if (e.path().filename().string().starts_with("qlm.dat.unreadable-"))
                    aside.push_back(e.path());
            ASSERT_EQ(aside.size(), 1u);
            std::ifstream in(aside[0], std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), d.text);
            EXPECT_NE(notice.find(aside[0].filename().string()), std::string::npos) << notice;
            // What was read is in the file at once: an engine that ends now starts with it again.
            EXPECT_EQ(PracticeBook(file).Registrations().size(), d.kept);
            // The next change saves what was read with it; numbers go on after the highest read.
            Ask(book, "<IDX>2</IDX><SHCODE>035420</SHCODE><HNAME>Naver</HNAME><PROC>1</PROC><MMTP>0</MMTP>");
            EXPECT_EQ(book.Registrations().back().seq, d.kept ? 3 : 1);
        }
        // A third load must find a sound file: no notice, the recovered money, and the
        // registration just added on top of those kept.
        PracticeBook again(file);
        EXPECT_TRUE(again.TakeNotice().empty());
        EXPECT_EQ(again.GameMoney(), d.money);
        EXPECT_EQ(again.Registrations().size(), d.kept + 1);
    }
    fs::remove_all(FreshFile("qlm.dat").parent_path());
}

TEST(PracticeBook, AChangeThatCannotBeSavedIsReportedAndUndone)
{
    const fs::path file = FreshFile("gone/qlm.dat");  // its folder does not exist: no save succeeds
    PracticeBook book(file);
    // The answer has to show the old amount 0, not the 100 that could not be saved, so memory and
    // file do not drift apart.
    EXPECT_NE(Ask(book, "<IDX>1</IDX><GAMEMONEY>100</GAMEMONEY>").find("<RESULT>FAIL</RESULT><GAMEMONEY>0<"),
              std::string::npos);
    EXPECT_NE(Ask(book, "<IDX>2</IDX><SHCODE>005930</SHCODE><PROC>1</PROC>").find("<RESULT>FAIL"), std::string::npos);
    EXPECT_TRUE(book.Registrations().empty());
}

}  // namespace
}  // namespace ove

// The grid's columns and layout files: each sub-type's default set, the layout file's forms and
// line ends read back the same, unsound files fall back to the defaults (a damaged one of the
// user's kept aside and told), the file is written one second after the last change (a burst
// writes once), and header clicks cycle ascending, descending, none, remembered per sub-type.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ui/grid/GridColumns.h"
#include "common/ui/grid/GridModel.h"
#include "platform/clock/Clock.h"
#include "platform/text/TextFile.h"
#include "platform/window/Window.h"

using namespace ov;
using namespace ov::grid;
namespace fs = std::filesystem;

namespace {

struct Expected {
    const char16_t* label;
    int width;
    bool fixed;
};

class TempFolder {
public:
    TempFolder()
    {
        path_ = fs::temp_directory_path() / ("ovgrid_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

std::string Bytes(std::u16string_view s, bool bom)
{
    std::string out;
    if (bom)
        out += "\xFF\xFE";
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

void WriteRaw(const fs::path& p, const std::string& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

std::string ToUtf8(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

TEST(GridColumns, EachSubTypesDefaultSet)
{
    struct Case {
        int sub;
        std::vector<Expected> columns;
    };
    const Case cases[] = {
        {101,
         {{u"@STG", 32, true},
          {u"종목명", 110, false},
          {u"평가손익", 80, false},
          {u"수익률(％)", 80, false},
          {u"매입단가", 80, false},
          {u"현재가", 80, false},
          {u"손절가", 80, false},
          {u"1차목표가", 80, false},
          {u"보유가", 80, false},
          {u"매입총액", 80, false},
          {u"보유수량", 80, false},
          {u"가능수량", 80, false},
          {u"대출일", 80, false},
          {u"만기일", 80, false}}},
        {102,
         {{u"@STG", 32, true},
          {u"@DEL", 32, true},
          {u"종목명", 110, false},
          {u"목표수량", 80, false},
          {u"주문수량", 80, false},
          {u"매수범위", 80, false},
          {u"현재가", 80, false},
          {u"목표선", 80, false},
          {u"손절선", 80, false},
          {u"보유선", 110, false},
          {u"분할매수횟수", 110, false},
          {u"분할매수시간", 110, false},
          {u"분할매도횟수", 110, false},
          {u"분할매도시간", 110, false}}},
        {103,
         {{u"주문NO", 80, false},
          {u"종목명", 110, false},
          {u"매매구분", 80, false},
          {u"주문수량", 80, false},
          {u"주문가", 80, false},
          {u"체결량", 80, false},
          {u"체결가", 80, false},
          {u"매체", 110, false}}},
        {104,
         {{u"주문NO", 80, false},
          {u"종목명", 110, false},
          {u"매매구분", 80, false},
          {u"미체결", 80, false},
          {u"주문수량", 80, false},
          {u"주문가", 80, false},
          {u"체결량", 80, false},
          {u"체결가", 80, false},
          {u"매체", 80, false}}},
        {105,
         {{u"@STG", 32, true},
          {u"@DEL", 32, true},
          {u"종목명", 110, false},
          {u"시작일", 80, false},
          {u"종료일", 80, false},
          {u"목표수량", 80, false},
          {u"현재가", 80, false},
          {u"등락률", 80, false},
          {u"목표선(％)", 80, false},
          {u"손절선(％)", 80, false},
          {u"보유선", 80, false},
          {u"분할매도횟수", 80, false},
          {u"분할매도시간", 110, false}}},
        {110,
         {{u"주문NO", 60, false},
          {u"@MM", 32, true},
          {u"종목명", 110, false},
          {u"체결시간", 80, false},
          {u"체결가", 80, false},
          {u"체결수량", 80, false},
          {u"매입단가", 80, false},
          {u"수익률", 80, false},
          {u"목표선(％)", 80, false},
          {u"손절선(％)", 80, false},
          {u"보유선", 80, false},
          {u"분할횟수", 80, false},
          {u"분할시간", 80, false}}},
        {111,
         {{u"구분", 38, false},
          {u"종목명", 80, false},
          {u"미체결", 60, false},
          {u"주문가", 60, false},
          {u"주문량", 60, false}}},
        {3022, {{u"@OV", 35, true}, {u"시간", 60, false}, {u"내용", 300, false}}},
        {3004,
         {{u"@OV", 32, true},
          {u"종목명", 100, false},
          {u"임박", 35, true},
          {u"역상", 35, true},
          {u"포착가", 80, false},
          {u"현재가", 80, false},
          {u"등락률", 80, false},
          {u"대비", 60, false},
          {u"거래량", 80, false},
          {u"매수강도", 60, false}}},
        {3006,
         {{u"@OV", 32, true},
          {u"종목명", 100, false},
          {u"임박", 35, true},
          {u"역상", 35, true},
          {u"재료일자", 80, false},
          {u"포착가", 80, false},
          {u"현재가", 80, false},
          {u"등락률", 80, false},
          {u"대비", 60, false},
          {u"거래량", 80, false},
          {u"매수강도", 60, false}}},
        {3007,
         {{u"@OV", 32, true},
          {u"종목명", 100, false},
          {u"역상", 35, true},
          {u"현재가", 80, false},
          {u"등락률", 80, false},
          {u"대비", 60, false},
          {u"거래량", 80, false},
          {u"매수강도", 60, false}}},
        {3008,
         {{u"@OV", 32, true},
          {u"종목명", 100, false},
          {u"역상", 35, true},
          {u"상장일", 80, false},
          {u"현재가", 80, false},
          {u"등락률", 80, false},
          {u"대비", 60, false},
          {u"거래량", 80, false},
          {u"매수강도", 60, false}}},
        {3009,
         {{u"@OV", 32, true},
          {u"종목명", 100, false},
          {u"역상", 35, true},
          {u"현재가", 80, false},
          {u"등락률", 80, false},
          {u"대비", 60, false},
          {u"거래량", 80, false},
          {u"매수강도", 60, false},
          {u"메모", 160, false}}},
        {3010,
         {{u"@OV", 32, true},
          {u"종목명", 100, false},
          {u"역상", 35, true},
          {u"알람가1", 80, false},
          {u"알람가2", 80, false},
          {u"현재가", 80, false},
          {u"등락률", 80, false},
          {u"대비", 60, false},
          {u"거래량", 80, false},
          {u"매수강도", 60, false},
          {u"메모", 160, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        const std::vector<Packet> packets = DefaultColumns(c.sub);
        ASSERT_EQ(packets.size(), c.columns.size());
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const Column col = ColumnFromPacket(packets[i], static_cast<int>(i));
            EXPECT_EQ(col.label, c.columns[i].label) << i;
            EXPECT_EQ(col.width, c.columns[i].width) << i;
            EXPECT_EQ(col.fixed, c.columns[i].fixed) << i;
            EXPECT_EQ(col.align, kAlignCentre);
            EXPECT_EQ(col.order, static_cast<int>(i));
        }
    }
    // The same sets as other tables: 114 is 101; 3005 is 3004; 3016, 3020 and unknown codes.
    EXPECT_EQ(DefaultColumns(114), DefaultColumns(101));
    EXPECT_EQ(DefaultColumns(3005), DefaultColumns(3004));
    EXPECT_EQ(DefaultColumns(3016), DefaultColumns(3007));
    EXPECT_EQ(DefaultColumns(0), DefaultColumns(3007));
    EXPECT_EQ(DefaultColumns(3020).size(), 9u);
    // The packet's tags in their order; '@' labels show no header text.
    EXPECT_EQ(MakeColumnPacket(u"종목명", 100, 1, 0, 2).GetText(),
              u"<PKT><GBN>0</GBN><TXT>종목명</TXT><WIDTH>100</WIDTH><ALIGN>2</ALIGN><FIXED>0</FIXED><IORDER>1</"
              u"IORDER></PKT>");
    EXPECT_EQ(ColumnFromPacket(DefaultColumns(101)[0], 0).HeaderText(), u"");
    EXPECT_EQ(ColumnFromPacket(DefaultColumns(101)[1], 1).HeaderText(), u"종목명");
}

TEST(GridLayoutFile, FormsAndLineEndsReadBackTheSame)
{
    TempFolder dir;
    const std::vector<Packet> columns = {MakeColumnPacket(u"@STG", 32, 1, 1, 2),
                                         MakeColumnPacket(u"수익률(％)", 95, 0, 0, 1),
                                         MakeColumnPacket(u"종목명", 140, 2, 0, 2)};
    const fs::path file = LayoutFilePath(dir.path(), 1, 101);
    EXPECT_EQ(file.filename(), "grid_1_101.grd");
    ASSERT_TRUE(WriteLayoutFile(file, columns));

    // As written: UTF-16LE with a byte-order mark, CR CR LF after every line.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string expected;
    for (const Packet& p : columns)
        expected += p.GetText() + u"\r\r\n";
    EXPECT_EQ(bytes, Bytes(expected, true));
    ASSERT_EQ(ReadLayoutFile(file), columns);

    std::u16string body;
    for (const Packet& p : columns)
        body += p.GetText();
    const struct {
        const char* what;
        std::string bytes;
    } forms[] = {
        {"UTF-16LE, CR LF, blank lines",
         Bytes(columns[0].GetText() + u"\r\n\r\n  \r\n" + columns[1].GetText() + u"\r\n" + columns[2].GetText(), true)},
        {"UTF-16LE, lone CR",
         Bytes(columns[0].GetText() + u"\r" + columns[1].GetText() + u"\r" + columns[2].GetText() + u"\r", true)},
        {"UTF-8 BOM, LF, blanks and tabs",
         "\xEF\xBB\xBF" + ToUtf8(u"\n\t" + columns[0].GetText() + u"  \n\n" + columns[1].GetText() + u"\n" +
                                 columns[2].GetText() + u"\n")},
        {"UTF-8 BOM, CR CR LF", "\xEF\xBB\xBF" + ToUtf8(columns[0].GetText() + u"\r\r\n" + columns[1].GetText() +
                                                        u"\r\r\n" + columns[2].GetText() + u"\r\r\n")},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        WriteRaw(file, f.bytes);
        const auto read = ReadLayoutFile(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, columns);
    }
    // A '%' in a line is stored as the full-width percent sign, like every packet text.
    WriteRaw(file, Bytes(u"<PKT><GBN>0</GBN><TXT>율(%)</TXT><WIDTH>9</WIDTH><IORDER>0</IORDER></PKT>", true));
    ASSERT_TRUE(ReadLayoutFile(file));
    EXPECT_EQ(ColumnFromPacket((*ReadLayoutFile(file))[0], 0).label, u"율(％)");
}

TEST(GridLayoutFile, UnsoundFilesGiveTheDefaults)
{
    TempFolder dir;
    const fs::path file = LayoutFilePath(dir.path(), 0, 3007);
    auto line = [](const char16_t* label, const char16_t* rest) {
        return std::u16string(u"<PKT><GBN>0</GBN><TXT>") + label + u"</TXT>" + rest + u"</PKT>";
    };
    // Sound: a line without IORDER is order 0, IORDER -1 is the line's own position.
    WriteRaw(file, Bytes(line(u"A", u"<WIDTH>50</WIDTH>") + u"\r\n\r\n\r\n" +
                             line(u"B", u"<WIDTH>60</WIDTH><IORDER>-1</IORDER>"),
                         true));
    auto read = ReadLayoutFile(file);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ(ColumnFromPacket((*read)[0], 0).order, 0);
    EXPECT_EQ(ColumnFromPacket((*read)[1], 1).order, 1);

    const struct {
        const char* what;
        std::string bytes;
    } unsound[] = {
        {"orders not a permutation",
         Bytes(line(u"A", u"<IORDER>0</IORDER>") + u"\r\n" + line(u"B", u"<IORDER>0</IORDER>"), true)},
        {"order out of range",
         Bytes(line(u"A", u"<IORDER>0</IORDER>") + u"\r\n" + line(u"B", u"<IORDER>7</IORDER>"), true)},
        {"negative width", Bytes(line(u"A", u"<WIDTH>-5</WIDTH>"), true)},
        {"huge width", Bytes(line(u"A", u"<WIDTH>99999999</WIDTH>"), true)},
        {"a line that is no packet", Bytes(line(u"A", u"") + u"\r\ngarbage\r\n", true)},
        {"a column without label", Bytes(u"<PKT><GBN>0</GBN><WIDTH>5</WIDTH></PKT>", true)},
        {"cut off mid-line", Bytes(line(u"A", u"").substr(0, 20), true)},
        {"only blank lines", Bytes(u"\r\n \r\n", true)},
        {"empty", ""},
        {"odd byte count, damaged UTF-16", Bytes(line(u"A", u""), true) + "\x01"},
    };
    for (const auto& u : unsound) {
        SCOPED_TRACE(u.what);
        WriteRaw(file, u.bytes);
        EXPECT_FALSE(ReadLayoutFile(file));
        EXPECT_EQ(LoadColumns(dir.path(), 0, 3007), DefaultColumns(3007));
    }
    fs::remove(file);
    EXPECT_EQ(LoadColumns(dir.path(), 0, 3007), DefaultColumns(3007));
    // A folder in place of the file is no layout either.
    fs::create_directory(file);
    EXPECT_EQ(LoadColumns(dir.path(), 0, 3007), DefaultColumns(3007));
}

class GridSaveTest : public ::testing::Test {
protected:
    void SetUp() override { ovp::SetClockForTesting(&clock); }
    void TearDown() override { ovp::SetClockForTesting(nullptr); }
    void Advance(std::int64_t ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        while (ovp::PumpOneMessage()) {}
    }
    ovp::ManualClock clock{0};
    TempFolder dir;
};

TEST_F(GridSaveTest, WrittenOneSecondAfterTheLastChange)
{
    GridModel grid({dir.path(), dir.path()});
    grid.kind = 1;
    grid.SetGridType(101);
    const fs::path file = LayoutFilePath(dir.path(), 1, 101);
    // Defining the columns is a change too: the file follows a second later.
    Advance(999);
    EXPECT_EQ(grid.SaveCount(), 0);
    EXPECT_FALSE(fs::exists(file));
    Advance(1);
    EXPECT_EQ(grid.SaveCount(), 1);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ColumnsOf(*ReadLayoutFile(file)), ColumnsOf(DefaultColumns(101)));

    // Three resizes within a second: one write, a second after the last, with the last width.
    grid.ResizeColumn(2, 90);
    Advance(400);
    grid.ResizeColumn(2, 100);
    Advance(400);
    grid.ResizeColumn(2, 120);
    Advance(999);
    EXPECT_EQ(grid.SaveCount(), 1);
    Advance(1);
    EXPECT_EQ(grid.SaveCount(), 2);
    Advance(5000);
    EXPECT_EQ(grid.SaveCount(), 2);
    auto read = ReadLayoutFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(ColumnFromPacket((*read)[2], 2).width, 120);
    // WIDTH and IORDER moved to the end of the packet, as the grid rewrites them.
    EXPECT_EQ((*read)[2].GetText(), u"<PKT><GBN>0</GBN><TXT>평가손익</TXT><ALIGN>2</ALIGN><FIXED>0</FIXED><WIDTH>120</"
                                    u"WIDTH><IORDER>2</IORDER></PKT>");

    // A fixed column keeps its width; a move of columns is saved with the new orders.
    grid.ResizeColumn(0, 300);
    std::vector<int> orders(grid.Columns().size());
    for (std::size_t i = 0; i < orders.size(); ++i)
        orders[i] = static_cast<int>(i);
    std::swap(orders[1], orders[2]);
    grid.MoveColumns(orders);
    Advance(1000);
    read = ReadLayoutFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(ColumnFromPacket((*read)[0], 0).width, 32);
    EXPECT_EQ(ColumnFromPacket((*read)[1], 1).order, 2);
    EXPECT_EQ(ColumnFromPacket((*read)[2], 2).order, 1);

    // The next grid of that kind and sub-type reads it back.
    GridModel other({dir.path(), dir.path()});
    other.kind = 1;
    other.SetGridType(101);
    EXPECT_EQ(other.Columns()[2].width, 120);
    EXPECT_EQ(other.DisplayOrder()[1], 2);
}

// A layout the user's file already holds is not written again: not by the save a second after
// the grid read it, nor by the save of a switch of sub-types (the balance pane switches to the
// sub-type it just read as the program starts, and wrote the file before its first frame).
TEST_F(GridSaveTest, ALayoutTheFileHoldsIsNotWrittenAgain)
{
    const fs::path file = LayoutFilePath(dir.path(), 1, 101);
    {
        GridModel first({dir.path(), dir.path()});
        first.kind = 1;
        first.SetGridType(101);
        first.ResizeColumn(2, 130);
        Advance(1000);
        ASSERT_EQ(first.SaveCount(), 1);
    }
    const auto stamp = fs::last_write_time(file);

    GridModel grid({dir.path(), dir.path()});
    grid.kind = 1;
    grid.SetGridType(101);
    EXPECT_EQ(grid.Columns()[2].width, 130);
    grid.SaveLayout();  // a switch's save of the sub-type it leaves
    grid.SetGridType(101);
    Advance(2000);  // and the save armed by reading it
    EXPECT_EQ(grid.SaveCount(), 0);
    EXPECT_EQ(fs::last_write_time(file), stamp);

    // A change is written, and written once; setting it back is a change too.
    grid.ResizeColumn(2, 140);
    grid.SaveLayout();
    Advance(2000);
    EXPECT_EQ(grid.SaveCount(), 1);
    EXPECT_EQ(ColumnFromPacket((*ReadLayoutFile(file))[2], 2).width, 140);
    grid.ResizeColumn(2, 130);
    Advance(1000);
    EXPECT_EQ(grid.SaveCount(), 2);
    EXPECT_EQ(ColumnFromPacket((*ReadLayoutFile(file))[2], 2).width, 130);
}

TEST_F(GridSaveTest, SubTypeZeroNeverWritesAndAnUnwritableFolderIsQuiet)
{
    GridModel grid({dir.path(), dir.path()});
    grid.DefineColumns({MakeColumnPacket(u"가", 50, 0, 0, 0)});
    grid.ResizeColumn(0, 70);
    Advance(2000);
    grid.SaveLayout();
    EXPECT_EQ(grid.SaveCount(), 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));

    GridModel lost({dir.path() / "no" / "such" / "folder", dir.path() / "no" / "such" / "folder"});
    lost.SetGridType(3007);
    Advance(2000);
    EXPECT_EQ(lost.SaveCount(), 0);
    EXPECT_EQ(lost.Columns(), ColumnsOf(DefaultColumns(3007)));
}

TEST_F(GridSaveTest, AFailedRewriteKeepsTheOldFile)
{
    GridModel grid({dir.path(), dir.path()});
    grid.kind = 1;
    grid.SetGridType(3022);
    Advance(1000);
    const fs::path file = LayoutFilePath(dir.path(), 1, 3022);
    ASSERT_TRUE(fs::exists(file));
    const auto before = ReadLayoutFile(file);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    grid.ResizeColumn(2, 400);
    Advance(1000);
    fs::permissions(dir.path(), fs::perms::owner_all);
    if (::geteuid() != 0) {  // root writes anyway
        EXPECT_EQ(ReadLayoutFile(file), before);
        EXPECT_EQ(grid.SaveCount(), 1);
    }
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

// A damaged layout file of the user's (cut, junk, 100 MB, a folder in its place) is moved aside
// whole and told before the grid's save a second later takes its name; the grid shows its default
// set and saves it. A damaged file was once ignored without a word and then written over.
TEST_F(GridSaveTest, ADamagedLayoutIsKeptAsideAndTold)
{
    std::vector<std::u16string> told;
    SetLayoutNoticeSink([&](std::u16string text) { told.push_back(std::move(text)); });
    const fs::path file = LayoutFilePath(dir.path(), 1, 101);
    std::u16string sound;
    for (const Packet& p : DefaultColumns(101))
        sound += p.GetText() + u"\r\r\n";
    enum class Damage { Cut, Junk, Huge, Folder, None };
    for (const Damage d : {Damage::Cut, Damage::Junk, Damage::Huge, Damage::Folder, Damage::None}) {
        SCOPED_TRACE(static_cast<int>(d));
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        told.clear();
        std::string bytes;
        switch (d) {
        case Damage::Cut:
            bytes = Bytes(sound.substr(0, sound.size() - 10), true);  // the last column cut
            break;
        case Damage::Junk:
            bytes = "\x7f"
                    "ELF junk \x01\x02\x03 that is no layout";
            break;
        default:
            break;
        }
        if (d == Damage::Huge) {
            std::ofstream(file).close();
            fs::resize_file(file, std::uintmax_t(100) << 20);
        } else if (d == Damage::Folder) {
            fs::create_directories(file / "inside");
        } else if (d != Damage::None) {
            WriteRaw(file, bytes);
        }

        GridModel grid({dir.path(), dir.path()});
        grid.kind = 1;
        grid.SetGridType(101);
        EXPECT_EQ(grid.Columns(), ColumnsOf(DefaultColumns(101)));
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("grid_1_101.grd.unreadable-", 0) == 0)
                aside.push_back(e.path());
        if (d == Damage::None) {
            EXPECT_TRUE(told.empty());
            EXPECT_TRUE(aside.empty());
        } else {
            ASSERT_EQ(told.size(), 1u);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(told[0], u"화면 배치 파일(grid_1_101.grd)을 읽을 수 없어 기본 배치로 보여줍니다.\n원래 파일은 " +
                                   aside[0].filename().u16string() + u" 으로 보관했습니다.");
            // What the file held is all there.
            if (d == Damage::Folder) {
                EXPECT_TRUE(fs::is_directory(aside[0] / "inside"));
            } else if (d == Damage::Huge) {
                EXPECT_EQ(fs::file_size(aside[0]), std::uintmax_t(100) << 20);
            } else {
                EXPECT_EQ(fs::file_size(aside[0]), bytes.size());
            }
        }
        // The save a second later writes the default set under the name.
        Advance(1000);
        EXPECT_EQ(grid.SaveCount(), 1);
        const auto read = ReadLayoutFile(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(ColumnsOf(*read), ColumnsOf(DefaultColumns(101)));
    }
    SetLayoutNoticeSink({});
}

TEST(GridSortCycle, HeaderClicksCycleAndSurviveASwitchOfSubTypes)
{
    SortCycle s;
    // Three clicks on one column: ascending, descending, none.
    EXPECT_EQ(s.Click(3, 101).column, 3);
    EXPECT_TRUE(s.Current().ascending);
    EXPECT_EQ(s.StateOf(3), 1);
    EXPECT_EQ(s.Click(3, 101).column, 3);
    EXPECT_FALSE(s.Current().ascending);
    EXPECT_EQ(s.StateOf(3), -1);
    EXPECT_EQ(s.Click(3, 101).column, -1);
    EXPECT_EQ(s.StateOf(3), 0);

    // Restore after each click reproduces that click's state, across sub-types.
    const struct {
        int clicks;
        int column;
        bool ascending;
    } table[] = {{1, 2, true}, {2, 2, false}, {3, -1, true}, {4, 2, true}};
    for (const auto& t : table) {
        SortCycle c;
        for (int i = 0; i < t.clicks; ++i)
            c.Click(2, 3007);
        c.Click(5, 3009);  // another sub-type's state
        c.ClearMark();     // its columns are defined anew
        HeaderSort applied;
        ASSERT_TRUE(c.Restore(3007, &applied));
        EXPECT_EQ(applied.column, t.column) << t.clicks;
        EXPECT_EQ(applied.ascending, t.ascending) << t.clicks;
        ASSERT_TRUE(c.Restore(3009, &applied));
        EXPECT_EQ(applied.column, 5);
        EXPECT_TRUE(applied.ascending);
        EXPECT_FALSE(c.Restore(101));
    }
    // Clicking another column starts it at ascending and unmarks the first.
    SortCycle d;
    d.Click(1, 101);
    d.Click(1, 101);
    d.Click(4, 101);
    EXPECT_EQ(d.StateOf(1), 0);
    EXPECT_EQ(d.StateOf(4), 1);
}

// A grid given the program's folder reads the layouts shipped there as defaults and writes the
// user's changes into the user's settings folder: a read-only install never has to be written,
// and the user's layout wins from then on.
TEST_F(GridSaveTest, LayoutsAreWrittenToTheUsersFolderAndTheProgramsAreDefaults)
{
    const fs::path program = dir.path() / "program";
    const fs::path config = dir.path() / "config";
    fs::create_directories(program);
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = oldConfig ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::vector<Packet> shipped = DefaultColumns(101);
    UpdateColumnPackets(shipped, {32, 110, 123, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80},
                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    const fs::path programFile = LayoutFilePath(program, 1, 101);
    ASSERT_TRUE(WriteLayoutFile(programFile, shipped));
    {
        GridModel grid(program);
        grid.kind = 1;
        grid.SetGridType(101);
        EXPECT_EQ(grid.Columns()[2].width, 123);  // the program's layout as the default
        grid.ResizeColumn(2, 140);
        Advance(1000);
        EXPECT_EQ(ColumnFromPacket((*ReadLayoutFile(programFile))[2], 2).width, 123);  // untouched
        const auto user = ReadLayoutFile(LayoutFilePath(config / "ovtrader", 1, 101));
        ASSERT_TRUE(user);
        EXPECT_EQ(ColumnFromPacket((*user)[2], 2).width, 140);
    }
    GridModel again(program);
    again.kind = 1;
    again.SetGridType(101);
    EXPECT_EQ(again.Columns()[2].width, 140);  // the user's layout first
    if (oldConfig)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

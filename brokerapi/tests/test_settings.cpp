// Modes of HNX_SetMode and the error texts of HNX_GetErrorMessage.
#include <gtest/gtest.h>

#include <cstring>

#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/base/SessionInfo.h"
#include "platform/text/Codepage.h"

using namespace vexa;

// Checks the session modes and the error texts as plain function calls, with no server or window.
// The mode test feeds key and value pairs to a single SessionInfo and compares its media, flag and
// service fields after each step, so a row also proves what its step left alone. The text tests
// compare the table in UTF-8 and CP949, then the bounded copy into a caller's buffer.
TEST(Modes, KeysSetMediaFlagsAndLetters)
{
    struct Step {
        std::string key, value;
        std::string code;
        char letter;
        int quoteOnly, rate, admin, freecap;
        char service;
    };
    // Keys are compared as bytes, so the Korean one has to be in CP949 like the text a caller
    // passes.
    const std::string maru = ovp::Utf8ToCp949("_마루스톡_");
    // Applied in order on one session: each row is the state after its step.
    const Step steps[] = {
        {"_KELTON_", "TRUE", "20", 't', 1, 1, 0, 0, '0'},
        {"_KELTON_", "FALSE", "41", 's', 0, 1, 0, 0, '0'},
        {"_ORVANE_", "TRUE", "41", 'B', 0, 1, 0, 0, '0'},
        {"_ORVANE_", "no", "41", 's', 0, 1, 0, 0, '0'},
        {"_MEDIA_", "x99", "99", 'x', 0, 1, 0, 0, '0'},
        {"_MEDIA_", "ab", "99", 'x', 0, 1, 0, 0, '0'},  // too short: nothing
        {maru, "TRUE", "42", 'i', 0, 0, 0, 0, '0'},
        {maru, "true", "41", 's', 0, 0, 0, 0, '0'},  // values compare with case
        {"_ADMIN_MODE_", "TRUE", "41", 's', 0, 0, 1, 0, '0'},
        {"_admin_mode_", "FALSE", "41", 's', 0, 0, 1, 0, '0'},  // keys compare with case
        {"_FREECAP_", "TRUE", "41", 's', 0, 0, 1, 1, '0'},
        {"_ServiceMode_", "Tracedesk", "41", 's', 0, 0, 1, 1, 'v'},
        {"_ServiceMode_", "RTD", "41", 's', 0, 0, 1, 1, 'r'},
        {"_ServiceMode_", "Other", "41", 's', 0, 0, 1, 1, 'r'},
        {"_UNKNOWN_", "TRUE", "41", 's', 0, 0, 1, 1, 'r'},
    };
    // One session serves all rows, so they cannot be reordered: the rate switch falls to 0 with
    // the first Korean-key row and stays 0 after the next row restores the media code and letter.
    SessionInfo s;
    for (const auto& st : steps) {
        EXPECT_EQ(s.ApplyMode(st.key, st.value), SessionInfo::ModeEffect::None);
        SCOPED_TRACE(st.key + "=" + st.value);
        EXPECT_EQ(s.mediaCode, st.code);
        EXPECT_EQ(s.mediaLetter, st.letter);
        EXPECT_EQ(s.quoteOnlyPartner, st.quoteOnly);
        EXPECT_EQ(s.rateLimitSwitch, st.rate);
        EXPECT_EQ(s.adminMode, st.admin);
        EXPECT_EQ(s.freeCapture, st.freecap);
        EXPECT_EQ(s.serviceLetter, st.service);
    }
    // The only key here that asks the caller to act; the value plays no part.
    EXPECT_EQ(s.ApplyMode("_ChartLib_", "anything"), SessionInfo::ModeEffect::ShowChartManager);
}

TEST(ErrorTexts, TableAndUnknownCodes)
{
    const std::pair<int, const char*> cases[] = {
        {0, "성공적으로 마쳤습니다."},
        {-1, "통신소켓 생성에 실패하였습니다."},
        {-4, "서버 접속시간이 초과되었습니다."},
        {-7, "로그인을 해야 사용이 가능합니다"},
        {-13, "Request ID가 부족합니다."},
        {-17, "암호화(RTN)처리에 실패했습니다."},
        {-29, "API 최대 접속 가능 횟수를 초과하였습니다."},
        {-34, "TR의 10분당 최대 전송 가능 횟수를 초과하였습니다.\n이후부터는 전송가능횟수가 5배로 제한됩니다"},
        {-36, "선옵복수주문 TR 요청 시, 한 번에 전송 가능한 주문갯수는 최대 7건입니다."},
        {1, "정의되지 않은 Error Code 입니다.(1)"},
        {-37, "정의되지 않은 Error Code 입니다.(-37)"},
    };
    // A code outside the table, such as 1 or -37, gets the general text with its number in
    // brackets.
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(ApiErrors::TextUtf8(code), text) << code;
        EXPECT_EQ(ApiErrors::Text(code), ovp::Utf8ToCp949(text)) << code;
    }
}

TEST(ErrorTexts, CopyIsBoundedAndClearsTheBuffer)
{
    // Larger than the room passed below, so the 'Z' at index 10 shows a write past the limit.
    char buf[16];
    std::memset(buf, 'Z', sizeof buf);
    // -34 with room 10: the first 9 bytes of the CP949 text ("TR의 10분"), then zeros.
    EXPECT_EQ(ApiErrors::CopyMessage(-34, buf, 10), 9);
    EXPECT_EQ(std::string(buf, 9), ovp::Utf8ToCp949("TR의 10분"));
    EXPECT_EQ(buf[9], 0);
    EXPECT_EQ(buf[10], 'Z');  // nothing past the given size
    const std::string full = ApiErrors::Text(0);
    char big[128];
    // The returned length leaves out the closing zero, as the 9 for a room of 10 does above.
    EXPECT_EQ(ApiErrors::CopyMessage(0, big, sizeof big), int(full.size()));
    EXPECT_STREQ(big, full.c_str());
    EXPECT_EQ(ApiErrors::CopyMessage(0, nullptr, 10), 0);
    EXPECT_EQ(ApiErrors::CopyMessage(0, big, 0), 0);
}

/*
 * Maps the library's error codes, zero and below, to fixed Korean texts and writes diagnostic
 * lines to the log. The texts are kept in UTF-8 and pass through one chain: TextUtf8 finds or
 * builds the text, Text converts it to CP949, and CopyMessage cuts that to the caller's buffer.
 * The lookup uses only constants and locals, so it needs no set-up and no order of calls. Trace
 * stands apart from the chain and goes straight to the log.
 */
#include "brokerapi/base/ApiErrors.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/log/Log.h"
#include "platform/text/Codepage.h"

namespace vexa {
namespace {

// The position is the code with its sign dropped: -21 reads entry 21. Inserting, removing or
// reordering an entry would shift the meaning of the codes after it, so a new text belongs at the
// end. A forgotten comma would join two neighbouring literals and shift the table in the same way.
const char* const kTexts[] = {
    "성공적으로 마쳤습니다.",                                                                         // 0
    "통신소켓 생성에 실패하였습니다.",                                                                // -1
    "서버접속에 실패하였습니다.",                                                                     // -2
    "서버주소가 틀렸습니다.",                                                                         // -3
    "서버 접속시간이 초과되었습니다.",                                                                // -4
    "이미 서버에 연결중입니다.",                                                                      // -5
    "해당 TR은 사용할 수 없습니다.",                                                                  // -6
    "로그인을 해야 사용이 가능합니다",                                                                // -7
    "시세전용에서는 사용이 불가능합니다.",                                                            // -8
    "해당 계좌가 없습니다.",                                                                          // -9
    "Packet의 크기가 잘못되었습니다.",                                                                // -10
    "Data 크기가 다릅니다.",                                                                          // -11
    "계좌가 존재하지 않습니다.",                                                                      // -12
    "Request ID가 부족합니다.",                                                                       // -13
    "통신소켓이 생성되지 않았습니다.",                                                                // -14
    "암호화 생성에 실패했습니다.",                                                                    // -15
    "데이터 전송에 실패했습니다.",                                                                    // -16
    "암호화(RTN)처리에 실패했습니다.",                                                                // -17
    "공인인증 파일이 없습니다.",                                                                      // -18
    "공인인증 Function이 없습니다.",                                                                  // -19
    "메모리가 충분하지 않습니다.",                                                                    // -20
    "TR의 시간당 전송제한에 걸렸습니다.",                                                             // -21
    "해당 TR은 해당 함수를 이용할 수 없습니다.",                                                      // -22
    "TR에 대한 정보를 찾을 수 없습니다.",                                                             // -23
    "계좌위치가 지정되지 않았습니다.",                                                                // -24
    "계좌리스트가 없습니다.",                                                                         // -25
    "파일 읽기에 실패했습니다.",                                                                      // -26
    "실시간 종목검색 조건 등록이 10건을 초과하였습니다.",                                             // -27
    "실시간 종목검색 등록 키에 대한 정보를 찾을 수 없습니다.",                                        // -28
    "API 최대 접속 가능 횟수를 초과하였습니다.",                                                      // -29
    "CSPAT03800 TR 요청 시, 한 번에 전송 가능한 주문갯수는 최대 7건입니다.",                          // -30
    "차트라이브러리가 연동되지 않았습니다.",                                                          // -31
    "차트데이터는 실서버로 접속하셔야만 이용이 가능합니다.",                                          // -32
    "차트데이터 inblock의 각 필드값을 확인해 주시기 바랍니다.",                                       // -33
    "TR의 10분당 최대 전송 가능 횟수를 초과하였습니다.\n이후부터는 전송가능횟수가 5배로 제한됩니다",  // -34
    "API 최대 접속 가능 횟수를 초과하여 접속이 종료되었습니다.",                                      // -35
    "선옵복수주문 TR 요청 시, 한 번에 전송 가능한 주문갯수는 최대 7건입니다.",                        // -36
};
// Follows the table's length: 37 entries give -36. The cast to int comes before the minus because
// sizeof is unsigned and negating it would wrap to a huge value.
constexpr int kLowest = -int(sizeof(kTexts) / sizeof(kTexts[0]) - 1);

}  // namespace

std::string ApiErrors::TextUtf8(int code)
{
    // Both bounds together keep the index within 0 to 36; positive codes and those below the
    // lowest take the fallback.
    if (code <= 0 && code >= kLowest)
        return kTexts[-code];
    // The fallback needs at most 55 bytes, with an eleven-character number and the terminator
    // included, so it is not cut.
    char buf[96];
    std::snprintf(buf, sizeof buf, "정의되지 않은 Error Code 입니다.(%d)", code);
    return buf;
}

std::string ApiErrors::Text(int code)
{
    // The conversion comes last, so the undefined-code text reaches callers in CP949 as well.
    return ovp::Utf8ToCp949(TextUtf8(code));
}

int ApiErrors::CopyMessage(int code, char* out, int size)
{
    if (!out || size <= 0)
        return 0;
    // Clearing the whole buffer also supplies the terminator, since the copy below adds none and
    // leaves at least the last byte untouched.
    std::memset(out, 0, std::size_t(size));
    const std::string text = Text(code);
    // The limit counts CP949 bytes, not characters. The text of code 0 has 22 bytes: a size of 16
    // copies 15 of them, and a size of 1 copies none and leaves an empty string.
    const std::size_t n = std::min(text.size(), std::size_t(size - 1));
    std::memcpy(out, text.data(), n);
    return int(n);
}

// The level argument is ignored: each line is logged as a warning. The arguments are passed on
// unread as a va_list, so their types must match the format.
void ApiErrors::Trace(int, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ovp::log::WriteV(ovp::log::Level::Warning, "VexaAPI", format, args);
    va_end(args);
}

}  // namespace vexa

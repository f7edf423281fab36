// The decoder stand-in: the codec's fixed bytes, round trips, refusals, and the library's two
// entries loaded the way the programs load them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

TEST(DecCodec, FixedBytesAndRoundTrips)
{
    // "A" ^ 'O' = 0x0E -> "Dg=="; "OVC" ^ "OVC" = three zero bytes -> "AAAA".
    EXPECT_EQ(ovdec::Encode("A"), "Dg==");
    EXPECT_EQ(ovdec::Encode("OVC"), "AAAA");
    EXPECT_EQ(ovdec::Encode(""), "");
    // The explicit length 3 keeps the leading NUL in the string. The 1000 bytes wrap the key many
    // times and leave one byte over, so that case also ends in "==".
    for (std::string plain : {std::string("<PKT><SHCODE>005930</SHCODE></PKT>\n"), std::string("삼성전자 100%"),
                              std::string("\0\xff\x01", 3), std::string(1000, 'x')}) {
        const std::string enc = ovdec::Encode(plain);
        EXPECT_EQ(enc.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(ovdec::Decode(enc), plain);
    }
}

TEST(DecCodec, RefusesWhatIsNotItsForm)
{
    // "Dg=" and "<PKT>" fail on length. The others have whole groups and fail inside the loop: '='
    // in second place, data after padding, padding before the last group, and a space.
    for (const char* bad : {"Dg=", "D===", "Dg=A", "<PKT>", "Dg==Dg==", "AA A"})
        EXPECT_FALSE(ovdec::Decode(bad)) << bad;
}

TEST(OVCommDEC, EntriesOfTheLoadedLibrary)
{
    // OV_BIN_DIR must name the folder that holds the built library.
    const std::string path = std::string(std::getenv("OV_BIN_DIR")) + "/libOVCommDEC.so";
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps the library's names out of the global scope, so dlsym on this handle is the way to the
    // entries.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto decA = reinterpret_cast<const char* (*)(const char*)>(dlsym(lib, "GB_DEC_A"));
    auto decW = reinterpret_cast<const char16_t* (*)(const char16_t*)>(dlsym(lib, "GB_DEC"));
    ASSERT_TRUE(decA && decW);
    const std::string plain = "<PKT><HNAME>삼성전자</HNAME></PKT>";
    // Each result is copied into a std::string at once, because the next call of the same entry on
    // this thread overwrites the buffer.
    EXPECT_EQ(std::string(decA(ovdec::Encode(plain).c_str())), plain);
    EXPECT_EQ(std::string(decA("not base64!")), "");
    EXPECT_EQ(std::string(decA(nullptr)), "");
    const std::string enc = ovdec::Encode(plain);
    // Base64 is ASCII, so widening each char to one UTF-16 unit gives the same text.
    const std::u16string wide(enc.begin(), enc.end());
    EXPECT_EQ(std::u16string(decW(wide.c_str())), u"<PKT><HNAME>삼성전자</HNAME></PKT>");
    // The function pointers and the buffers they returned may not be used after this.
    dlclose(lib);
}

}  // namespace

#pragma once
// A watch-list group's SHCODES: codes each followed by ','. Whether `code` is one of them, and
// the codes without it. Both run under the hub's lock while quotes wait (a group of 500 codes is
// 3,500 characters): they look for the code's text eight characters at a time, not code by code.
#include <string>
#include <string_view>

namespace ovui {

bool GroupHasCode(std::u16string_view codes, std::u16string_view code);
std::u16string GroupWithoutCode(std::u16string_view codes, std::u16string_view code);

}  // namespace ovui

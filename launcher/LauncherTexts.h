#pragma once
// The launcher's texts for the user (the update runs silently otherwise: these say only that
// something was not updated or not started, and that the program goes on with what it has).
#include <string_view>

namespace ov2run::text {

inline constexpr std::u16string_view kManifestFailed =
    u"업데이트 정보를 받지 못했습니다. 잠시 후 다시 실행해 주십시오.";
inline constexpr std::u16string_view kBadSignature = u"업데이트 정보의 서명이 올바르지 않아 업데이트하지 않았습니다.";
inline constexpr std::u16string_view kFileFailed = u"%1 파일을 업데이트하지 못했습니다. 이전 파일을 그대로 사용합니다.";
inline constexpr std::u16string_view kExecRefused =
    u"%1 프로그램을 시작하지 않았습니다. 실행 정보를 확인할 수 없습니다.";
inline constexpr std::u16string_view kSocketInit = u"Windows 소켓을 초기화하지 못했습니다.";
inline constexpr std::u16string_view kRemoteSupport = u"원격지원";

}  // namespace ov2run::text

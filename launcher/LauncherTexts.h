#pragma once
// The launcher's texts for the user (the update runs silently otherwise: these say only that
// something was not updated or not started, and that the program goes on with what it has). A
// text once shown stays until the user closes the window.
#include <string_view>

namespace ov2run::text {

inline constexpr std::u16string_view kManifestFailed =
    u"업데이트 정보를 받지 못했습니다(%1). 잠시 후 다시 실행해 주십시오.";
// Without the network library nothing can be fetched, now or later.
inline constexpr std::u16string_view kNoNetworkLibrary =
    u"프로그램 폴더의 libovnet.so 파일을 읽을 수 없어 업데이트 정보를 받지 못했습니다. 프로그램을 다시 "
    u"설치해 주십시오.";
inline constexpr std::u16string_view kBadSignature = u"업데이트 정보의 서명이 올바르지 않아 업데이트하지 않았습니다.";
inline constexpr std::u16string_view kFileFailed = u"%1 파일을 업데이트하지 못했습니다. 이전 파일을 그대로 사용합니다.";
inline constexpr std::u16string_view kExecRefused =
    u"%1 프로그램을 시작하지 않았습니다. 실행 정보를 확인할 수 없습니다.";
inline constexpr std::u16string_view kNoUpdateKey =
    u"이 프로그램에는 업데이트 서명 키가 설정되어 있지 않아 업데이트하지 않았습니다.";
inline constexpr std::u16string_view kNoSerial = u"업데이트 정보에 일련번호가 없어 업데이트하지 않았습니다.";
inline constexpr std::u16string_view kRollback =
    u"받은 업데이트 정보(%1)가 이미 설치한 것보다 오래되어 업데이트하지 않았습니다.";
inline constexpr std::u16string_view kRecordRefused = u"%1 파일은 설치할 수 없는 위치에 있어 설치하지 않았습니다.";
inline constexpr std::u16string_view kUpdatesOff =
    u"이 프로그램에는 업데이트 서명 키가 없어 업데이트하지 않고 설치된 프로그램을 시작합니다.";
inline constexpr std::u16string_view kSerialUnreadable =
    u"OV2Run.serial 파일을 읽을 수 없어 OV2Run.serial.bad로 옮겨 두었습니다. 업데이트는 처음 실행할 때처럼 진행합니다.";
inline constexpr std::u16string_view kSerialStuck =
    u"OV2Run.serial 파일을 읽을 수 없고 OV2Run.serial.bad로 옮기지도 못해 업데이트하지 않았습니다. 설치된 "
    u"프로그램을 그대로 시작합니다. 프로그램 폴더에서 OV2Run.serial과 OV2Run.serial.bad를 지우면 다음 실행 때 "
    u"업데이트합니다.";
inline constexpr std::u16string_view kWaitingForLauncher = u"다른 OV2Run이 업데이트하고 있어 끝날 때까지 기다립니다.";
inline constexpr std::u16string_view kPagesRefused =
    u"관리자(root) 계정으로 실행되어 서비스 페이지를 보여 줄 수 없습니다(Chromium은 root 계정에서 보안 "
    u"샌드박스를 켤 수 없습니다). 업데이트와 프로그램 시작은 그대로 진행합니다. scripts/demo는 root로 실행할 때 "
    u"샌드박스를 끄고 실행합니다.";
// Why a download failed, in the window's %1 and the log.
inline constexpr std::u16string_view kWhyNetwork = u"서버와 통신하지 못했습니다";
inline constexpr std::u16string_view kWhyStatus = u"서버의 응답 코드가 %1입니다";
inline constexpr std::u16string_view kWhyTooBig = u"받을 내용이 허용된 크기를 넘습니다";
inline constexpr std::u16string_view kWhyStalled = u"서버의 응답이 멈췄습니다";
inline constexpr std::u16string_view kWhyTimedOut = u"받는 시간이 허용된 시간을 넘었습니다";
inline constexpr std::u16string_view kWhyCutShort = u"받는 도중에 연결이 끊겼습니다";
inline constexpr std::u16string_view kWhyCancelled = u"받기를 멈췄습니다";
inline constexpr std::u16string_view kWhyWrite = u"받은 내용을 저장하지 못했습니다";
inline constexpr std::u16string_view kWhyNotHttp = u"http 주소가 아닙니다";
inline constexpr std::u16string_view kWhyNoNetworkLibrary = u"libovnet.so 파일을 읽을 수 없습니다";
inline constexpr std::u16string_view kSocketInit = u"Windows 소켓을 초기화하지 못했습니다.";
inline constexpr std::u16string_view kRemoteSupport = u"원격지원";

}  // namespace ov2run::text

#pragma once
// The user-interface program's own bitmaps, by the resource ids the main view loads.
#include "platform/resources/ResourceTable.h"

namespace ovui {

namespace res {
inline constexpr int kBand = 311;  // 1 x 34, stretched over the band
inline constexpr int kExit = 312;
inline constexpr int kMax = 313;
inline constexpr int kMin = 314;
inline constexpr int kRestore = 315;
inline constexpr int kLeft = 316;
inline constexpr int kRight = 317;
inline constexpr int kGuide = 318;        // 이용안내
inline constexpr int kSettings = 319;     // 환경설정
inline constexpr int kCalendar = 320;     // 재료달력
inline constexpr int kOChart = 321;       // O-차트
inline constexpr int kFeatured = 324;     // 장중특징주
inline constexpr int kCloseSearch = 325;  // 종가검색기
inline constexpr int kMenu = 337;
inline constexpr int kRemote = 348;  // 원격제어
inline constexpr int kGrip = 349;    // 14 x 14
inline constexpr int kBrokerMark = 365;
inline constexpr int kPlayer = 379;  // 호가플레이어
inline constexpr int kLogo = 383;
inline constexpr int kInquiry = 391;     // 문의/제안
inline constexpr int kConsentOff = 399;  // 중계동의, unticked
inline constexpr int kLiveEnd = 409;     // 방송종료
inline constexpr int kOnAir = 410;
inline constexpr int kConsentOn = 412;  // 중계동의, ticked
}  // namespace res

const ovp::ResourceTable& AppResources();

}  // namespace ovui

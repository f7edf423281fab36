#pragma once
// Titles and class names by which the programs find each other's windows. Titles are exact
// (UTF-8 here; the system's own text); the engine's carries the member sequence number.
#include <string>
#include <string_view>

namespace ov::link {

// The user interface's main window.
inline constexpr std::string_view kUiMainTitle = "오르반트레이더V1.5";
// The user interface's single-instance lock (platform/ipc/InstanceLock), and the registered
// message (RegisterWindowMessage) that asks its main window to come to the front.
inline constexpr std::string_view kUiInstanceLock = "OV2_ByGraywell";
inline constexpr std::string_view kUiShowMessage = "OV2_ShowMainWindow";
// The engine's frame: "오르반트레이더V1.5(%d)" with the member sequence number.
inline std::string EngineFrameTitle(int memberSeq)
{
    return std::string(kUiMainTitle) + "(" + std::to_string(memberSeq) + ")";
}
inline constexpr std::string_view kEngineFrameClass = "OVE1Frame";
// The live-broadcast program's window.
inline constexpr std::string_view kLiveTitle = "OVELive";
// The broker library's hidden manager window.
inline constexpr std::string_view kBrokerManagerClass = "#HNXCS_CLASS_NAME";
inline constexpr std::string_view kBrokerManagerTitle = "#HNXCS_WND_NAME";

}  // namespace ov::link

#pragma once
// The pickers' own bitmaps, by the resource ids they load.
#include "platform/resources/ResourceTable.h"

namespace ovui {

namespace picker_res {
inline constexpr int kPresetEdit = 438;  // 40 x 22, "편집"
inline constexpr int kPresetDone = 439;  // 40 x 22, "완료"
}  // namespace picker_res

const ovp::ResourceTable& PickerResources();

}  // namespace ovui

#pragma once
// The launcher's bitmaps: the picture panel (315) and the faces of the close (321) and
// remote-support (323) buttons, drawn for this product (resources/draw-bitmaps.sh).
#include "platform/resources/ResourceTable.h"

namespace ov2run {

const ovp::ResourceTable& LauncherResources();

}  // namespace ov2run

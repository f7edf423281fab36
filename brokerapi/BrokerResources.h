#pragma once
// The library's resources by id: the tray icons of its states (drawn by us, in resources/tray).
#include "platform/resources/ResourceTable.h"

namespace vexa {

const ovp::ResourceTable& BrokerResources();

}  // namespace vexa

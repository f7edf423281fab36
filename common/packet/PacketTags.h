#pragma once
// The packets' tag names, one constant each: a tag is written as its constant, so go-to-definition
// and a search find every packet that carries it. The constants are made from the one list in
// PacketTags.def, each spelled from its own name, so a constant's text, which goes on the wire as
// it is, is its name and cannot drift from it.

namespace ov::tag {

#define OV_TAG(name) inline constexpr char name[] = #name;
#include "common/packet/PacketTags.def"

}  // namespace ov::tag

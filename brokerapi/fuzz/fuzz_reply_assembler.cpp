// Reply frames from a hostile server, after the cutter and decoder: each input is a run of
// frames, each a length byte pair and that many bytes, fed to the reply assembly of a request
// core whose 256 slots all wait for replies. Half of them belong to a live window so both the
// delivery and the release paths run; every block must stay inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "brokerapi/requests/ReplyAssembler.h"
#include "platform/window/Window.h"

namespace {

class Sink : public ovp::Window {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Sink* window = [] {
        auto* w = new Sink;
        w->Create("fuzz");
        return w;
    }();
    vexa::RequestSlots slots;
    vexa::MessageBlocks messages;
    vexa::ReplyAssembler assembler(slots, messages,
                                   [](ovp::Hwnd w, int, ovp::LPARAM) { return ovp::PostMessage(w, 1027, 0, 0); });
    for (int id = 0; id < vexa::RequestSlots::kCount; ++id)
        slots.Take(id, id % 2 ? window->handle() : ovp::Hwnd{}, 30, 0);

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t n = (std::size_t(data[at]) << 8 | data[at + 1]) % 6000;
        at += 2;
        const std::size_t take = n < size - at ? n : size - at;
        assembler.OnPacket(vexa::ByteView(data + at, take));
        at += take;
    }
    for (int id = 0; id < vexa::RequestSlots::kCount; ++id) {
        const auto& s = slots[id];
        if (s.blocks.size() > vexa::RequestSlots::kMaxBlocks)
            __builtin_trap();
        for (const auto& b : s.blocks) {
            if (b->block.dataLength < 0 || b->block.dataLength >= b->block.capacity)
                __builtin_trap();
            if (b->block.data[b->block.dataLength] != '\0')
                __builtin_trap();
        }
    }
    while (ovp::PumpOneMessage()) {}
    return 0;
}

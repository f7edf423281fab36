// Relay framing over a 64 MiB stream delivered in pieces of 1 byte, 64 bytes and 64 KiB, beside a
// minimal NUL-scanning framer fed the very same pieces (append, scan only the new bytes for a NUL,
// hand out each text, drop what was handed out) and a plain memchr scan of the whole stream.
// Goal: in 1-byte pieces at most 3x the minimal framer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "common/packet/RelayFramer.h"

namespace {

// Quote packets of about 200 bytes with now and then a list packet of a few KiB, as the relay
// sends them during a trading day.
const std::string& Stream()
{
    static const std::string stream = [] {
        std::string s;
        s.reserve((64u << 20) + 16384);
        std::mt19937 rng(3);
        std::string quote =
            "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>93015|2|500|1.5|70100|090000|"
            "70000|091000|70500|090500|69900|+|10|3000000000|5000000000000|2200000000|40|2400000000|41|"
            "109.1|70100|70100|70000|00|2500000000|005930</DATA><BTOT>123456</BTOT><STOT>654321</STOT></PKT>";
        std::string list = "<PKT><GBN>3004</GBN><DATA>";
        for (int i = 0; i < 60; ++i)
            list += "005930|삼성전자|70100|2|500|1.5\n";
        list += "</DATA></PKT>";
        while (s.size() < (64u << 20)) {
            const std::string& frame = rng() % 50 == 0 ? list : quote;
            s += frame;
            s += '\0';
        }
        s.resize(64u << 20);
        return s;
    }();
    return stream;
}

void BM_MemchrScan(benchmark::State& state)
{
    const std::string& s = Stream();
    for (auto _ : state) {
        std::size_t frames = 0;
        const char* p = s.data();
        const char* end = p + s.size();
        while (const void* q = std::memchr(p, 0, static_cast<std::size_t>(end - p))) {
            ++frames;
            p = static_cast<const char*>(q) + 1;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_MemchrScan)->Unit(benchmark::kMillisecond);

// Hands the stream to the framer in pieces of the given size, as the socket delivers it, and each
// text the framer cuts to onFrame.
template <class OnFrame>
void FrameInPieces(ov::RelayFramer& framer, const std::string& s, std::size_t piece, OnFrame onFrame)
{
    const char* const data = s.data();
    const std::size_t size = s.size();
    std::string_view text;
    for (std::size_t at = 0; at < size; at += piece) {
        framer.Append(data + at, std::min(piece, size - at));
        while (framer.Next(text) == ov::RelayFramer::Result::Frame)
            onFrame(text);
    }
}

// The yardstick: the least a framer must do with pieces as they come.
class MinimalFramer {
public:
    void Append(const char* data, std::size_t n) { buffer_.append(data, n); }
    bool Next(std::string_view& text)
    {
        const void* nul = std::memchr(buffer_.data() + scanned_, 0, buffer_.size() - scanned_);
        if (!nul) {
            scanned_ = buffer_.size();
            if (start_ == buffer_.size()) {
                buffer_.clear();
                start_ = scanned_ = 0;
            }
            return false;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
        text = std::string_view(buffer_.data() + start_, end - start_);
        start_ = scanned_ = end + 1;
        return true;
    }
    void Compact()
    {
        if (start_ == 0)
            return;
        buffer_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
    }

private:
    std::string buffer_;
    std::size_t start_ = 0;    // first byte not handed out
    std::size_t scanned_ = 0;  // bytes already looked at for a NUL
};

void BM_MinimalFramer(benchmark::State& state)
{
    const std::string& s = Stream();
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        MinimalFramer framer;
        std::size_t frames = 0;
        std::size_t bytes = 0;
        std::string_view text;
        for (std::size_t at = 0; at < s.size(); at += piece) {
            framer.Compact();  // texts handed out are used before the next read
            framer.Append(s.data() + at, std::min(piece, s.size() - at));
            while (framer.Next(text)) {
                ++frames;
                bytes += text.size();
            }
        }
        benchmark::DoNotOptimize(frames);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_MinimalFramer)->Arg(1)->Arg(64)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

void BM_RelayFramer(benchmark::State& state)
{
    const std::string& s = Stream();
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    ov::RelayFramer framer;
    for (auto _ : state) {
        framer.Reset();
        std::size_t frames = 0;
        std::size_t bytes = 0;
        FrameInPieces(framer, s, piece, [&](std::string_view text) {
            ++frames;
            bytes += text.size();
        });
        benchmark::DoNotOptimize(frames);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_RelayFramer)->Arg(1)->Arg(64)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

// What the user interface's socket does with each cut text: the packet in UTF-16.
void BM_RelayFramerToPacket(benchmark::State& state)
{
    const std::string& s = Stream();
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    ov::RelayFramer framer;
    for (auto _ : state) {
        framer.Reset();
        std::size_t units = 0;
        FrameInPieces(framer, s, piece,
                      [&](std::string_view text) { units += ov::RelayFramer::ToPacket(text).GetText().size(); });
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_RelayFramerToPacket)->Arg(1)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

}  // namespace

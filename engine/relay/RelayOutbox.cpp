#include "engine/relay/RelayOutbox.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "engine/EngineLog.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/os/UniqueFd.h"

namespace ove {
namespace {

// Far above kLimit packets of any size the engine sends; a larger file is no outbox of ours.
constexpr std::size_t kMaxFileBytes = 16u << 20;

bool IsPacketText(std::string_view text)
{
    return text.starts_with("<PKT>") && text.ends_with("</PKT>") && text.find('\0') == std::string_view::npos;
}

}  // namespace

RelayOutbox::RelayOutbox(std::filesystem::path file) : file_(std::move(file))
{
    if (!file_.empty())
        Load();
}

std::filesystem::path RelayOutbox::FileFor(const std::filesystem::path& folder, int memberSeq)
{
    return folder / ("OVE1-" + std::to_string(memberSeq) + ".relay");
}

void RelayOutbox::Load()
{
    std::string bytes;
    const ovp::FileRead read = ovp::ReadRegularFile(file_, bytes, kMaxFileBytes);
    if (read == ovp::FileRead::Missing)
        return;
    if (read != ovp::FileRead::Ok) {
        // Moved aside, never written over: what it holds may still be told by hand.
        const auto aside = ovp::KeepFileAside(file_);
        kLog.warn("relay outbox %s could not be read; kept aside as %s", file_.c_str(),
                  aside ? aside->c_str() : "(not moved)");
        return;
    }
    // One packet text and a NUL each; a last one cut by the end of an engine is no packet.
    std::size_t bad = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos) {
            ++bad;
            break;
        }
        const std::string_view text(bytes.data() + at, end - at);
        if (IsPacketText(text) && kept_.size() < kLimit)
            kept_.emplace_back(text);
        else
            ++bad;
        at = end + 1;
    }
    if (bad)
        kLog.warn("relay outbox %s: %zu damaged entries dropped", file_.c_str(), bad);
    if (!kept_.empty())
        kLog.info("%zu reports for the relay server kept from the last run", kept_.size());
}

void RelayOutbox::Save()
{
    if (file_.empty())
        return;
    std::error_code ec;
    if (kept_.empty()) {
        std::filesystem::remove(file_, ec);
        return;
    }
    std::string bytes;
    for (const auto& text : kept_) {
        bytes += text;
        bytes.push_back('\0');
    }
    ec = ovp::AtomicFile::Replace(file_, bytes, ovp::kPrivateFileMode);
    if (ec)
        kLog.warn("relay outbox %s not written: %s", file_.c_str(), ec.message().c_str());
}

void RelayOutbox::Keep(std::string_view text)
{
    if (!IsPacketText(text))
        return;
    kept_.emplace_back(text);
    if (kept_.size() > kLimit) {
        dropped_.warn(kLog.name(), "relay outbox full: the oldest report for the relay server dropped");
        kept_.pop_front();
        Save();
        return;
    }
    Append(text);
}

void RelayOutbox::Append(std::string_view text)
{
    if (file_.empty())
        return;
    // One record added at the end; a cut one (the engine ended in the write) is dropped on reading.
    ovp::UniqueFd fd(::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    std::string record(text);
    record.push_back('\0');
    if (!fd || ::write(fd.get(), record.data(), record.size()) != static_cast<ssize_t>(record.size()))
        kLog.warn("relay outbox %s not written: %s", file_.c_str(), std::strerror(errno));
}

std::deque<std::string> RelayOutbox::TakeAll()
{
    std::deque<std::string> all;
    all.swap(kept_);
    Save();  // also a file that held nothing whole goes
    return all;
}

}  // namespace ove

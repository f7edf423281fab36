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
constexpr std::size_t kMaxOutboxBytes = 16u << 20;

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

bool RelayOutbox::KeepAside(const char* why)
{
    // Moved aside as it is, never written over: what it holds may still be told by hand.
    const auto aside = ovp::KeepFileAside(file_);
    kLog.warn("relay outbox %s %s; kept aside as %s", file_.c_str(), why, aside ? aside->c_str() : "(not moved)");
    if (aside)
        damage_ = "오르반트레이더 서버에 보낼 기록 파일이 손상되어 " + aside->string() + " 로 옮겨 두었습니다.";
    else
        damage_ = "오르반트레이더 서버에 보낼 기록 파일 " + file_.string() +
                  " 이 손상되었으나 옮기지 못했습니다. 파일을 확인해 주세요.";
    if (!kept_.empty())
        damage_ += " 읽을 수 있는 기록 " + std::to_string(kept_.size()) + "건은 다시 보냅니다.";
    return aside.has_value();
}

void RelayOutbox::Load()
{
    std::string bytes;
    // Only a regular file of ours: a link in its place is not followed (it could lead anywhere).
    const ovp::FileRead read = ovp::ReadRegularFile(file_, bytes, kMaxOutboxBytes, nullptr, ovp::Symlinks::Refuse);
    if (read == ovp::FileRead::Missing)
        return;
    if (read != ovp::FileRead::Ok) {
        KeepAside("could not be read as a file of ours");
        return;
    }
    // One packet text and a NUL each; a last one cut by the end of an engine is no packet.
    std::size_t bad = 0;
    std::size_t overLimit = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos) {
            ++bad;
            break;
        }
        const std::string_view text(bytes.data() + at, end - at);
        if (IsPacketText(text)) {
            kept_.emplace_back(text);
            // The box keeps its newest kLimit reports, as Keep does.
            if (kept_.size() > kLimit) {
                kept_.pop_front();
                ++overLimit;
            }
        } else {
            ++bad;
        }
        at = end + 1;
    }
    if (overLimit)
        kLog.warn("relay outbox %s held more than its limit of %zu reports: the %zu oldest dropped", file_.c_str(),
                  kLimit, overLimit);
    bool rewrite = overLimit > 0;
    if (bad) {
        kLog.warn("relay outbox %s: %zu damaged entries", file_.c_str(), bad);
        rewrite = KeepAside("is damaged");  // a file that stays in place is not written over
    }
    if (rewrite)
        Save();  // the whole reports anew, in a file of their own
    if (!kept_.empty())
        kLog.info("%zu reports for the relay server kept from the last run", kept_.size());
}

std::string RelayOutbox::TakeDamage()
{
    std::string told;
    told.swap(damage_);
    return told;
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

bool RelayOutbox::Keep(std::string_view text)
{
    if (!IsPacketText(text))
        return true;
    kept_.emplace_back(text);
    if (kept_.size() > kLimit) {
        dropped_.warn(kLog.name(), "relay outbox full (%zu reports): the oldest report for the relay server dropped",
                      kLimit);
        kept_.pop_front();
        Save();
        return false;
    }
    Append(text);
    return true;
}

void RelayOutbox::Drop(std::size_t n)
{
    n = std::min(n, kept_.size());
    if (n == 0)
        return;
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(n));
    Save();
}

void RelayOutbox::Append(std::string_view text)
{
    if (file_.empty())
        return;
    // One record added at the end; a cut one (the engine ended in the write) is dropped on reading.
    // Only a regular file of ours is written: no link followed, no fifo waited on.
    ovp::UniqueFd fd(ovp::OpenRegularFileForUpdate(file_, 0600));
    std::string record(text);
    record.push_back('\0');
    if (!fd || ::lseek(fd.get(), 0, SEEK_END) < 0 ||
        ::write(fd.get(), record.data(), record.size()) != static_cast<ssize_t>(record.size()))
        kLog.warn("relay outbox %s not written: %s", file_.c_str(), std::strerror(errno));
}

}  // namespace ove

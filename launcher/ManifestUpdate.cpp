#include "launcher/ManifestUpdate.h"

#include <QString>

#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "common/packet/PacketTags.h"
#include "common/update/UpdateCheck.h"
#include "launcher/LauncherTexts.h"
#include "launcher/UpdateFiles.h"
#include "platform/dynlib/NativeName.h"
#include "platform/files/AtomicFile.h"
#include "platform/log/Log.h"

namespace ov2run {
namespace fs = std::filesystem;
using ov::Packet;

namespace {

// No unpacked file may be larger than this, whatever a record says.
constexpr std::uint64_t kMaxFileBytes = 1ull << 30;

std::string Utf8(std::u16string_view text)
{
    return QString::fromStdU16String(std::u16string(text)).toStdString();
}

std::u16string Format(std::u16string_view pattern, const std::string& arg)
{
    return QString::fromStdU16String(std::u16string(pattern)).arg(QString::fromStdString(arg)).toStdU16String();
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Within(const fs::path& folder, const fs::path& path)
{
    auto f = folder.begin(), p = path.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == path.end() || *f != *p)
            return false;
    return p != path.end();
}

}  // namespace

fs::path PathInFolder(const fs::path& folder, std::u16string_view name)
{
    std::string native = ovp::NativeFilePath(Utf8(name));  // '\' -> '/', X.exe -> X
    if (native.empty() || native.front() == '/' || (native.size() > 1 && native[1] == ':'))
        return {};
    const fs::path relative(native);
    for (const auto& part : relative)
        if (part == ".." || part == ".")
            return {};
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec)
        return {};
    // Links on the way (a linked sub-folder, the file itself) must not lead out of the folder.
    const fs::path resolved = fs::weakly_canonical(base / relative, ec);
    if (ec || !Within(base, resolved))
        return {};
    return base / relative.lexically_normal();
}

fs::path CheckManifestEntry(const Packet& record, const Folders& folders, std::string* refused)
{
    if (record.GetTag(ov::tag::TYPE) != u"FILE")
        return {};
    const auto refuse = [refused](const char* why) {
        if (refused)
            *refused = why;
        return fs::path();
    };
    const std::u16string dir = record.GetTag(ov::tag::DIR);
    fs::path folder;
    if (dir == u"APPPATH") {
        folder = folders.program;
    } else if (dir == u"DESKTOP") {
        folder = folders.desktop;
        std::error_code ec;
        fs::create_directories(folder, ec);
    } else {
        // "SYSTEM" included: the launcher installs nothing outside the user's own folders.
        return refuse("its folder is not the program folder or the desktop");
    }
    if (record.GetTag(ov::tag::REG) == u"Y")
        return refuse("it asks for a COM registration");  // such a file is not installed at all
    const fs::path path = PathInFolder(folder, record.GetTagView(ov::tag::FILE));
    if (path.empty())
        return refuse("its name leads out of its folder");
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return path;
    if (const auto digest = ov::update::RecordDigest(record)) {
        const auto sha = ov::update::FileSha256Hex(path);
        if (!sha)
            return {};  // unreadable: it stays
        std::error_code sizeError;
        return *sha == digest->sha256 && fs::file_size(path, sizeError) == digest->size ? fs::path() : path;
    }
    const std::string crcText = Utf8(record.GetTagView(ov::tag::CRC));
    if (crcText.empty())
        return {};
    const auto crc = ov::update::FileCrc32(path);
    if (!crc)
        return {};
    const auto expected = ov::update::ParseManifestCrc(crcText);
    return expected && *expected == *crc ? fs::path() : path;
}

std::optional<std::uint64_t> ManifestSerial(const Packet& header)
{
    const std::u16string text = header.GetTag(ov::tag::SERIAL);
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - u'0');
    }
    return value;
}

std::optional<std::uint64_t> ReadKeptSerial(const fs::path& programFolder)
{
    const fs::path file = programFolder / "OV2Run.serial";
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)))
        return 0;
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text) || text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

std::uint64_t KeptSerial(const fs::path& programFolder)
{
    return ReadKeptSerial(programFolder).value_or(0);
}

std::optional<std::vector<std::string>> ExecArguments(std::u16string_view params)
{
    const QStringList tokens = QString::fromStdU16String(std::u16string(params)).split(' ', Qt::SkipEmptyParts);
    if (tokens.size() != 3)
        return std::nullopt;
    const auto digits = [](const QString& t, int maxLength) {
        if (t.isEmpty() || t.size() > maxLength)
            return false;
        for (QChar c : t)
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return false;
        return true;
    };
    const QString& host = tokens[0];
    bool hostOk = !host.isEmpty() && host.size() <= 253 && host[0] != u'-';
    for (QChar qc : host) {
        const char16_t c = qc.unicode();
        hostOk = hostOk && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                            c == u'.' || c == u'-');
    }
    if (!hostOk || !digits(tokens[1], 5) || tokens[1].toInt() < 1 || tokens[1].toInt() > 65535 ||
        !digits(tokens[2], 18))
        return std::nullopt;
    return std::vector<std::string>{host.toStdString(), tokens[1].toStdString(), tokens[2].toStdString()};
}

ManifestUpdate::ManifestUpdate(Folders folders, UpdateHooks hooks, std::string publicKeyPem,
                               const std::atomic<bool>* cancel)
    : folders_(std::move(folders)), hooks_(std::move(hooks)), publicKey_(std::move(publicKeyPem)), cancel_(cancel)
{}

bool ManifestUpdate::Download(const QUrl& url, const fs::path& target, const ovp::DownloadLimits& limits,
                              std::string* why, std::u16string* reason)
{
    ovp::DownloadOptions options;
    options.limits = limits;
    options.cancel = cancel_;
    options.progress = hooks_.transfer;
    return DownloadHttpFile(url, target, why, options, reason);
}

bool ManifestUpdate::FoundRunning()
{
    if (!hooks_.running || !hooks_.running())
        return false;
    kLog.info("update: the user-interface program runs already; nothing is updated or started");
    foundRunning_ = true;
    return true;
}

bool ManifestUpdate::Run(const QUrl& manifestUrl)
{
    // A second copy of the program would ask to end the first, and the engine with it.
    if (FoundRunning())
        return false;
    // The private folders of a launcher that was killed during its update go first; never while
    // another launcher works in this folder (the lock is held to the end of this run, so no
    // launcher started meanwhile takes this one's folders for leftovers).
    LauncherLock lock(folders_.program);
    if (lock.heldElsewhere()) {
        // Another launcher is updating this folder: this one touches nothing until it is done,
        // then checks the files again itself (they are up to date by then, or that one failed).
        kLog.info("update: another launcher is updating %s; waiting for it", folders_.program.c_str());
        Note(std::u16string(text::kWaitingForLauncher));
        if (!lock.Wait(cancel_))
            return false;
        kLog.info("update: the other launcher is done");
        if (FoundRunning())
            return false;
    }
    if (lock.ok()) {
        if (const int removed = ClearLeftoverFolders(folders_.program) + ClearLeftoverFolders(folders_.desktop, 2))
            kLog.info("update: removed %d folders left by an earlier update", removed);
    }
    PrivateFolder temp(folders_.program);
    QUrl signatureUrl = manifestUrl;
    signatureUrl.setPath(manifestUrl.path() + QStringLiteral(".sig"));
    std::string why;
    std::u16string reason = std::u16string(text::kWhyWrite);
    // Both capped before a byte of them is believed: a manifest is a page of records.
    if (!temp.ok() ||
        !Download(manifestUrl, temp.path() / "manifest", ovp::LimitsFor(ovp::DownloadKind::Manifest), &why, &reason) ||
        (!publicKey_.empty() && !Download(signatureUrl, temp.path() / "manifest.sig",
                                          ovp::LimitsFor(ovp::DownloadKind::Signature), &why, &reason))) {
        kLog.warn("update: no manifest from %s: %s", manifestUrl.toString().toUtf8().constData(),
                  why.empty() ? Utf8(reason).c_str() : why.c_str());
        if (!cancelled())
            Tell(reason == text::kWhyNoNetworkLibrary ? std::u16string(text::kNoNetworkLibrary)
                                                      : Format(text::kManifestFailed, Utf8(reason)));
        return false;
    }
    if (publicKey_.empty())
        return StartInstalled(ReadAll(temp.path() / "manifest"));
    return Apply(ReadAll(temp.path() / "manifest"), ReadAll(temp.path() / "manifest.sig"));
}

// A build without an update key cannot trust a manifest to install anything: it takes only the
// start records from it and starts the programs already installed in the program folder.
bool ManifestUpdate::StartInstalled(std::string_view manifestBytes)
{
    kLog.warn("update: this build has no update key (OV_UPDATE_PUBLIC_KEY); updates are off, the installed "
              "programs start");
    Note(std::u16string(text::kUpdatesOff));
    if (manifestBytes.size() > std::size_t(ovp::LimitsFor(ovp::DownloadKind::Manifest).maxBytes))
        return false;
    records_ = ov::update::SplitManifest(ov::update::DecodeManifest(manifestBytes));
    if (records_.empty() || records_.front().GetTag(ov::tag::RTN) != u"OK") {
        records_.clear();
        return false;
    }
    for (const Packet& record : records_)
        StartExecRecord(record, false);
    return false;
}

// A manifest older than the last one accepted here is refused, so an old genuine manifest cannot
// bring back the programs it listed; the serial is kept once the manifest is accepted.
bool ManifestUpdate::AcceptSerial(const Packet& header)
{
    const auto serial = ManifestSerial(header);
    if (!serial) {
        kLog.warn("update: the manifest has no serial; nothing is updated");
        Tell(std::u16string(text::kNoSerial));
        return false;
    }
    std::optional<std::uint64_t> read = ReadKeptSerial(folders_.program);
    if (!read) {
        // Kept aside for whoever looks into it; the update goes on as on a first run.
        const fs::path file = folders_.program / "OV2Run.serial";
        std::error_code ec;
        fs::rename(file, folders_.program / "OV2Run.serial.bad", ec);
        kLog.warn("update: OV2Run.serial cannot be read; %s",
                  ec ? ("cannot keep it aside: " + ec.message()).c_str() : "kept aside as OV2Run.serial.bad");
        if (ec) {
            // Still there: no manifest can be checked against it, at this start or the next, until
            // the user clears it; what is installed starts meanwhile.
            serialStuck_ = true;
            Tell(std::u16string(text::kSerialStuck));
            return false;
        }
        Tell(std::u16string(text::kSerialUnreadable));
        read = 0;
    }
    const std::uint64_t kept = *read;
    if (*serial < kept) {
        kLog.warn("update: the manifest's serial %llu is older than %llu, the last one accepted; nothing is updated",
                  static_cast<unsigned long long>(*serial), static_cast<unsigned long long>(kept));
        Tell(Format(text::kRollback, std::to_string(*serial)));
        return false;
    }
    if (*serial > kept) {
        if (const std::error_code ec = ovp::AtomicFile::Replace(folders_.program / "OV2Run.serial",
                                                                std::to_string(*serial) + "\n", ovp::kSharedFileMode)) {
            // Without its record the next run could not refuse an older one: nothing is updated.
            kLog.warn("update: cannot keep the serial: %s", ec.message().c_str());
            Tell(Format(text::kFileFailed, "OV2Run.serial"));
            return false;
        }
    }
    return true;
}

bool ManifestUpdate::Apply(std::string_view manifestBytes, std::string_view signatureText)
{
    if (publicKey_.empty()) {
        kLog.warn("update: this build has no update key (OV_UPDATE_PUBLIC_KEY); nothing is updated");
        Tell(std::u16string(text::kNoUpdateKey));
        return false;
    }
    if (manifestBytes.size() > std::size_t(ovp::LimitsFor(ovp::DownloadKind::Manifest).maxBytes) ||
        !ov::update::VerifyManifestSignature(manifestBytes, signatureText, publicKey_)) {
        kLog.warn("update: the manifest's signature does not hold; nothing is updated");
        Tell(std::u16string(text::kBadSignature));
        return false;
    }
    records_ = ov::update::SplitManifest(ov::update::DecodeManifest(manifestBytes));
    if (records_.empty() || records_.front().GetTag(ov::tag::RTN) != u"OK")
        return false;
    if (!AcceptSerial(records_.front())) {
        if (serialStuck_)
            for (const Packet& record : records_)
                StartExecRecord(record, false);
        records_.clear();
        return false;
    }
    for (const Packet& record : records_) {
        if (cancelled())
            return false;
        std::string refused;
        const fs::path path = CheckManifestEntry(record, folders_, &refused);
        Step();
        if (!refused.empty()) {
            const std::string name = Utf8(record.GetTagView(ov::tag::FILE));
            kLog.warn("update: %s (%s) refused: %s", name.c_str(), Utf8(record.GetTagView(ov::tag::DIR)).c_str(),
                      refused.c_str());
            Tell(Format(text::kRecordRefused, name));
        }
        if (!path.empty())
            UpdateFile(record, path);
        if (record.GetTag(ov::tag::TYPE) == u"FILE")
            Step();
    }
    if (cancelled())
        return false;
    KeepLauncherCopyCheck(manifestBytes, signatureText);
    for (const Packet& record : records_)
        StartExecRecord(record, true);
    return true;
}

void ManifestUpdate::UpdateFile(const Packet& record, const fs::path& target)
{
    const std::string name = target.filename().string();
    std::string why;
    const auto digest = ov::update::RecordDigest(record);
    // A missing sub-folder is made only inside the program folder; elsewhere (the desktop) the
    // file waits until its folder is there.
    std::error_code folderError;
    const bool folderThere = fs::is_directory(target.parent_path(), folderError);
    const bool inProgram = record.GetTag(ov::tag::DIR) == u"APPPATH" &&
                           Within(fs::weakly_canonical(folders_.program, folderError), target);
    if (!folderThere &&
        !(inProgram && MakeFolderInside(fs::weakly_canonical(folders_.program, folderError), target.parent_path()))) {
        ++failed_;
        refused_.insert(target);
        kLog.warn("update: %s not installed: its folder is missing and not inside the program folder", target.c_str());
        Tell(Format(text::kRecordRefused, name));
        return;
    }
    PrivateFolder temp(target.parent_path());
    const fs::path archive = temp.path() / (name + ".zip");
    const fs::path unpacked = temp.path() / name;
    if (!digest)
        why = "the record carries no size and SHA-256";
    else if (digest->size > kMaxFileBytes)
        why = "the record's size is over the limit";
    else if (!temp.ok())
        why = "cannot make a private folder beside " + target.string();
    // The archive may be no bigger than the signed size of its file allows.
    if (why.empty() &&
        Download(QUrl(QString::fromStdU16String(record.GetTag(ov::tag::URL))), archive,
                 ovp::ArchiveLimits(qint64(digest->size)), &why) &&
        UnzipToPath(archive, unpacked, digest->size, &why)) {
        const auto crc = ov::update::ParseManifestCrc(Utf8(record.GetTagView(ov::tag::CRC)));
        const auto fileCrc = ov::update::FileCrc32(unpacked);
        if (!ov::update::FileMatches(unpacked, *digest))
            why = "the unpacked file does not match its size and SHA-256";
        else if (crc && (!fileCrc || *crc != *fileCrc))
            why = "the unpacked file does not match its CRC";
    } else if (why.empty()) {
        why = "download failed";
    }
    if (why.empty()) {
        // The new file takes the old one's permissions; a new program file is executable.
        struct stat old {};
        mode_t mode = 0644;
        if (::stat(target.c_str(), &old) == 0)
            mode = old.st_mode & 07777 & ~mode_t(06000);
        else
            for (const Packet& r : records_)
                if (r.GetTag(ov::tag::TYPE) == u"EXEC" &&
                    PathInFolder(folders_.program, r.GetTagView(ov::tag::FILE)) == target)
                    mode = 0755;
        std::error_code ec;
        // The path is checked again just before the rename: a link planted meanwhile does not
        // redirect it.
        if (::chmod(unpacked.c_str(), mode) != 0 ||
            PathInFolder(target.parent_path(), target.filename().u16string()) != target)
            why = "cannot place the file";
        else
            fs::rename(unpacked, target, ec);
        if (ec)
            why = ec.message();
    }
    if (!why.empty()) {
        ++failed_;
        refused_.insert(target);
        kLog.warn("update: %s not updated: %s", target.c_str(), why.c_str());
        if (!cancelled())
            Tell(Format(text::kFileFailed, name));
        return;
    }
    ++replaced_;
    kLog.info("update: %s updated", target.c_str());
}

// The user interface installs a new launcher copy only when the signed manifest vouches for it:
// the manifest and its signature are left beside the copy for that check.
void ManifestUpdate::KeepLauncherCopyCheck(std::string_view manifestBytes, std::string_view signatureText)
{
    const fs::path copy = fs::path(ovp::NativeProgramPath((folders_.program / "OV2RunN.exe").string()));
    for (const Packet& r : records_)
        if (r.GetTag(ov::tag::TYPE) == u"FILE" && r.GetTag(ov::tag::DIR) == u"APPPATH" &&
            PathInFolder(folders_.program, r.GetTagView(ov::tag::FILE)) == copy) {
            ovp::AtomicFile::Replace(folders_.program / "OV2RunN.manifest", manifestBytes, ovp::kSharedFileMode);
            ovp::AtomicFile::Replace(folders_.program / "OV2RunN.manifest.sig", signatureText, ovp::kSharedFileMode);
            return;
        }
}

void ManifestUpdate::StartExecRecord(const Packet& record, bool verified)
{
    if (record.GetTag(ov::tag::TYPE) != u"EXEC")
        return;
    const fs::path program = PathInFolder(folders_.program, record.GetTagView(ov::tag::FILE));
    std::error_code ec;
    if (program.empty() || !fs::is_regular_file(program, ec))
        return;  // a missing program starts nothing and sets no close timer
    // Only a file that the signed manifest lists for the program folder runs: the one it
    // vouches for, or the copy that was there before when this run could not update it.
    bool listed = !verified;  // unverified: whatever is installed, as it is
    for (const Packet& r : records_) {
        if (!verified)
            break;
        if (r.GetTag(ov::tag::TYPE) != u"FILE" || r.GetTag(ov::tag::DIR) != u"APPPATH" ||
            PathInFolder(folders_.program, r.GetTagView(ov::tag::FILE)) != program)
            continue;
        const auto digest = ov::update::RecordDigest(r);
        listed = refused_.contains(program) || (digest && ov::update::FileMatches(program, *digest));
    }
    const auto args = ExecArguments(record.GetTagView(ov::tag::PARAMS));
    if (!listed || !args) {
        kLog.warn("update: %s not started: %s", program.c_str(),
                  listed ? "its parameters are not a relay host, port and member number"
                         : "the manifest does not vouch for it");
        Tell(Format(text::kExecRefused, program.filename().string()));
        return;
    }
    if (cancelled())
        return;
    if (hooks_.start && hooks_.start(program, *args) > 0) {
        ++started_;
        kLog.info("update: started %s", program.c_str());
    }
}

void ManifestUpdate::Step()
{
    ++done_;
    if (hooks_.progress)
        hooks_.progress(done_, total());
}

void ManifestUpdate::Tell(const std::u16string& text)
{
    ++told_;
    kLog.warn("%s", Utf8(text).c_str());
    if (hooks_.tell)
        hooks_.tell(text);
}

void ManifestUpdate::Note(const std::u16string& text)
{
    if (hooks_.tell)
        hooks_.tell(text);
}

}  // namespace ov2run

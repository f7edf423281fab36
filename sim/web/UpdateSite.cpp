/*
 * Keeps a set of files in memory and publishes them as a signed manifest and one zip archive each.
 * A change to the files, the fault, the serial or the byte-order mark runs Rebuild, which writes
 * manifest and signature together under mutex_; the routes hand out copies of them. Archives are
 * compressed on request and cached until their file or the fault changes. Faults of transport go
 * to the web server, those of the manifest act in Rebuild and those of the zip entry in Archive.
 * The handlers keep `this`, so the site must outlive the last request.
 */
#include "sim/web/UpdateSite.h"

#include <minizip/zip.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zlib.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stdlib.h>
#include <unistd.h>

#include "ov_update_test_key.h"  // generated: ovsim's test signing key
#include "sim/web/WebServer.h"

namespace {

constexpr char kManifestPath[] = "/update/manifest.txt";
constexpr char kFilesPath[] = "/update/files/";

std::string UpdateSha256Hex(const std::string& bytes)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < n; ++i) {
        // High half first: the byte 0xAF becomes "af", and the 32 bytes of a SHA-256 become 64
        // digits.
        hex.push_back(digits[md[i] >> 4]);
        hex.push_back(digits[md[i] & 15]);
    }
    return hex;
}

// Base64 of the Ed25519 signature of bytes under ovsim's test key.
std::string UpdateSign(const std::string& bytes)
{
    // The length -1 makes OpenSSL measure the PEM text up to its NUL. The BIO is needed only until
    // the key has been parsed.
    BIO* bio = BIO_new_mem_buf(kUpdateTestKeyPem, -1);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    // Ed25519 hashes the message itself, so no digest is named and the whole message goes through
    // the one-shot call. A null key or context ends the chain early, and both free calls below
    // accept null.
    const bool ok = key && ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok)
        throw std::runtime_error("web: cannot sign the update manifest");
    // The 64 signature bytes become 22 groups of 4 characters, 88 in all, plus the NUL that
    // EVP_EncodeBlock adds but does not count in n.
    unsigned char text[128] = {};
    const int n = EVP_EncodeBlock(text, signature, int(length));
    return std::string(reinterpret_cast<char*>(text), std::size_t(n)) + "\n";
}

// A zip archive holding `bytes` as its one entry named `entry`.
std::string UpdateZip(const std::string& entry, const std::string& bytes)
{
    char path[] = "/tmp/ovsim-update-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("web: cannot make an update archive");
    ::close(fd);
    // minizip writes to a path here, so mkstemp only reserves a unique name; its descriptor is
    // closed and the empty file is overwritten.
    zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    bool ok = zip && zipOpenNewFileInZip64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                           Z_BEST_SPEED, bytes.size() >= 0xFFFFFFFFu) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    // zipClose stands before `&& ok` so that it also runs after a failed step and releases the
    // handle. It writes the archive's central directory, so the file can be read back only after
    // it.
    if (zip)
        ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    std::ifstream in(path, std::ios::binary);
    std::string archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ::unlink(path);
    if (!ok)
        throw std::runtime_error("web: cannot make an update archive");
    return archive;
}

}  // namespace

std::string SignUpdateManifest(const std::string& bytes)
{
    return UpdateSign(bytes);
}

// For an unknown name `fault` keeps its value.
bool ParseUpdateFault(const std::string& name, UpdateFault& fault)
{
    static const std::map<std::string, UpdateFault> names = {
        {"none", UpdateFault::None},
        {"404", UpdateFault::Missing},
        {"truncated", UpdateFault::Truncated},
        {"no-length", UpdateFault::NoContentLength},
        {"wrong-size", UpdateFault::WrongSize},
        {"wrong-digest", UpdateFault::WrongDigest},
        {"bad-signature", UpdateFault::BadSignature},
        {"dotdot-entry", UpdateFault::DotDotEntry},
        {"absolute-entry", UpdateFault::AbsoluteEntry},
        {"oversized-entry", UpdateFault::OversizedEntry},
    };
    const auto it = names.find(name);
    if (it == names.end())
        return false;
    fault = it->second;
    return true;
}

UpdateSite::UpdateSite(WebServer& server, UpdateSiteOptions options,
                       std::vector<std::pair<std::string, std::string>> files)
    : server_(server), options_(std::move(options))
{
    serial_ = options_.serial ? options_.serial : std::uint64_t(std::time(nullptr));
    for (auto& [name, bytes] : files) {
        files_[name] = std::make_shared<const std::string>(std::move(bytes));
        AddArchiveRoute(name);
    }
    // Writes the first manifest, even for UpdateFault::None. It has to come before the two
    // manifest routes are added, or an early request could get an empty manifest.
    SetFault(options_.fault);
    server_.AddRoute(kManifestPath, [this](const WebServer::Request&) {
        std::lock_guard lock(mutex_);
        return WebServer::Reply{200, manifest_, "text/plain; charset=utf-8"};
    });
    server_.AddRoute(std::string(kManifestPath) + ".sig", [this](const WebServer::Request&) {
        std::lock_guard lock(mutex_);
        return WebServer::Reply{200, signature_, "text/plain"};
    });
}

UpdateSite::~UpdateSite() = default;

void UpdateSite::Publish(const std::string& name, std::string bytes)
{
    {
        std::lock_guard lock(mutex_);
        files_[name] = std::make_shared<const std::string>(std::move(bytes));
        // The cached zip holds the old bytes; dropping it makes the next request compress the new
        // ones.
        archives_.erase(name);
        Rebuild();
    }
    AddArchiveRoute(name);
}

void UpdateSite::AddArchiveRoute(const std::string& name)
{
    // Publishing a name twice leaves two handlers on its path. Both look the name up in Archive
    // when asked, so they do not tie the route to the bytes of their time.
    server_.AddRoute(kFilesPath + name + ".zip", [this, name](const WebServer::Request&) {
        return WebServer::Reply{200, Archive(name), "application/zip"};
    });
}

bool UpdateSite::PublishFile(const std::string& name, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    Publish(name, std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    return true;
}

void UpdateSite::SetFault(UpdateFault fault)
{
    // The server holds a single WebFaults, so this replaces whatever was set there before, for
    // other paths too.
    WebFaults faults;
    faults.pathPrefix = kFilesPath;
    faults.status = fault == UpdateFault::Missing ? 404 : 0;
    faults.truncatedBody = fault == UpdateFault::Truncated;
    faults.noContentLength = fault == UpdateFault::NoContentLength;
    server_.SetFaults(faults);
    std::lock_guard lock(mutex_);
    fault_ = fault;
    // Entry name and content depend on the fault, so zips made under the previous one cannot be
    // kept.
    archives_.clear();
    Rebuild();
}

void UpdateSite::SetSerial(std::uint64_t serial)
{
    std::lock_guard lock(mutex_);
    serial_ = serial;
    Rebuild();
}

void UpdateSite::SetByteOrderMark(bool on)
{
    std::lock_guard lock(mutex_);
    options_.byteOrderMark = on;
    Rebuild();
}

std::string UpdateSite::ManifestUrl() const
{
    return server_.Origin() + kManifestPath;
}

std::string UpdateSite::Manifest() const
{
    std::lock_guard lock(mutex_);
    return manifest_;
}

std::string UpdateSite::Signature() const
{
    std::lock_guard lock(mutex_);
    return signature_;
}

void UpdateSite::Rebuild()
{
    // The byte-order mark is part of the text and so of the signed bytes.
    std::string text = options_.byteOrderMark ? "\xEF\xBB\xBF" : "";
    // The serial is raised after use: SetSerial(5) writes a manifest with 5, and the next change
    // writes 6.
    text += "<PKT><RTN>OK</RTN><SERIAL>" + std::to_string(serial_++) + "</SERIAL></PKT>\r\n";
    for (const auto& [name, bytes] : files_) {
        std::string sha = UpdateSha256Hex(*bytes);
        if (fault_ == UpdateFault::WrongDigest)
            sha = UpdateSha256Hex(*bytes + "another file");
        const std::size_t size = bytes->size() + (fault_ == UpdateFault::WrongSize ? 1 : 0);
        const uLong crc =
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes->data()), uInt(bytes->size()));
        text += "<PKT><TYPE>FILE</TYPE><DIR>APPPATH</DIR><FILE>" + name + "</FILE><CRC>" + std::to_string(crc) +
                "</CRC><SIZE>" + std::to_string(size) + "</SIZE><SHA256>" + sha + "</SHA256><URL>" + server_.Origin() +
                kFilesPath + name + ".zip</URL></PKT>\r\n";
    }
    text += "<PKT><TYPE>EXEC</TYPE><FILE>" + options_.execFile + "</FILE><PARAMS> " + options_.relayHost + " " +
            std::to_string(options_.relayPort) + " " + options_.member + "</PARAMS></PKT>\r\n";
    manifest_ = text;
    // The extra space yields a well-formed signature, but of other bytes than those served.
    signature_ = UpdateSign(fault_ == UpdateFault::BadSignature ? text + " " : text);
}

std::string UpdateSite::Archive(const std::string& name)
{
    // The shared pointer keeps the bytes alive while they are compressed without the lock, even if
    // Publish replaces the map's entry meanwhile. Manifest requests need not wait for the
    // compression.
    std::shared_ptr<const std::string> bytes;
    UpdateFault fault;
    {
        std::lock_guard lock(mutex_);
        if (auto it = archives_.find(name); it != archives_.end())
            return it->second;
        bytes = files_.at(name);
        fault = fault_;
    }
    std::string entry = name;
    if (fault == UpdateFault::DotDotEntry)
        entry = "../" + name;
    else if (fault == UpdateFault::AbsoluteEntry)
        entry = "/tmp/" + name;
    // The padding is 1048576 zero bytes, so a file of 500 bytes unpacks to 1049076 while the
    // manifest still says 500.
    std::string archive =
        UpdateZip(entry, fault == UpdateFault::OversizedEntry ? *bytes + std::string(1 << 20, '\0') : *bytes);
    std::lock_guard lock(mutex_);
    archives_[name] = archive;
    return archive;
}

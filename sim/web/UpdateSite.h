// The update manifest and its archives on ovsim's web server, for the launcher. At start it reads
// the files it publishes, writes the manifest (one FILE record per file with its CRC-32, size and
// SHA-256 and the address of its zip archive, and an EXEC record that starts the user-interface
// program with ovsim's relay host and port and the member's number; the header carries a serial
// that rises with every manifest written, from the time of ovsim's start, so a later run of
// ovsim never serves an older one), signs the manifest's bytes
// with ovsim's test key (Ed25519, the key the repository's builds trust) and serves
// "/update/manifest.txt", "/update/manifest.txt.sig" and "/update/files/<name>.zip". Archives are
// made when first asked for. Fault switches make the launcher's refusals testable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class WebServer;

enum class UpdateFault {
    None,
    Missing,          // the archives answer 404
    Truncated,        // the archives' bodies stop at half their announced length
    NoContentLength,  // the archives come without a length (whole: the digest decides)
    WrongSize,        // the manifest's SIZE is one more than the file's
    WrongDigest,      // the manifest's SHA-256 is another file's
    BadSignature,     // the signature does not match the manifest
    DotDotEntry,      // the archive's entry is named "../<name>"
    AbsoluteEntry,    // the archive's entry is named "/tmp/<name>"
    OversizedEntry,   // the archive's entry is larger than the manifest's SIZE
};
// Base64 text of the Ed25519 signature of bytes under ovsim's test key (tests sign manifests of
// their own with it).
std::string SignUpdateManifest(const std::string& bytes);
// "404", "truncated", ... as the --update-fault option names them; false for an unknown name.
bool ParseUpdateFault(const std::string& name, UpdateFault& fault);

struct UpdateSiteOptions {
    std::string relayHost = "127.0.0.1";
    std::uint16_t relayPort = 8484;
    std::string member = "1234";
    std::string execFile = "OV2";  // the EXEC record's program
    bool byteOrderMark = true;     // the manifest starts with a UTF-8 byte-order mark
    UpdateFault fault = UpdateFault::None;
    std::uint64_t serial = 0;  // the first manifest's serial; 0: the seconds since 1970 at the start
};

class UpdateSite {
public:
    // Serves the manifest of `files` (name, bytes) from the start: a launcher that asks at once
    // gets the whole manifest.
    UpdateSite(WebServer& server, UpdateSiteOptions options,
               std::vector<std::pair<std::string, std::string>> files = {});
    ~UpdateSite();

    // Publishes a file under its name (replacing an earlier one of that name), from bytes or
    // read from a file; the manifest is written anew.
    void Publish(const std::string& name, std::string bytes);
    bool PublishFile(const std::string& name, const std::filesystem::path& file);
    void SetFault(UpdateFault fault);
    void SetByteOrderMark(bool on);
    // The next manifest's serial (each manifest written after it gets one more); tests serve an
    // older manifest with it.
    void SetSerial(std::uint64_t serial);

    std::string ManifestUrl() const;  // the full address the launcher is given
    std::string Manifest() const;     // the bytes now served
    std::string Signature() const;    // and their signature (Base64 text)

private:
    void Rebuild();  // under mutex_
    void AddArchiveRoute(const std::string& name);
    std::string Archive(const std::string& name);

    WebServer& server_;
    UpdateSiteOptions options_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const std::string>> files_;  // name -> bytes
    std::map<std::string, std::string> archives_;                      // made on first request
    UpdateFault fault_ = UpdateFault::None;
    std::uint64_t serial_ = 0;
    std::string manifest_;
    std::string signature_;
};

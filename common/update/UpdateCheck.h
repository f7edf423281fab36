#pragma once
// What the launcher and the user-interface program both check before an update is trusted. The
// manifest comes over plain HTTP, so its own CRC-32 and digests stop damage but not an attacker:
// the manifest's bytes carry an Ed25519 signature made with the maker's key, whose public half is
// built into the programs (the build setting OV_UPDATE_PUBLIC_KEY; this repository's builds carry
// ovsim's test key). A file is trusted once its size and SHA-256 equal those of its record in a
// manifest whose signature holds. Pure functions and file reads; any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"

namespace ov::update {

// The CRC-32 (the reflected ISO-HDLC form, zlib's) of a file; none when it cannot be opened or a
// read fails (a partial CRC would compare as a different file and be refused later anyway).
std::optional<std::uint32_t> FileCrc32(const std::filesystem::path& file);
// The manifest's decimal CRC text: an optional sign, then digits, the low 32 bits kept, so the
// signed and the unsigned decimal of the same value match. None when there are no digits.
std::optional<std::uint32_t> ParseManifestCrc(std::string_view text);

// Lower-case hexadecimal SHA-256 of bytes, of a file (none when it cannot be read whole).
std::string Sha256Hex(std::string_view bytes);
std::optional<std::string> FileSha256Hex(const std::filesystem::path& file);

// The public key built into this program (PEM).
std::string_view BuiltInPublicKey();
// Whether signatureText (Base64 of the raw 64-byte Ed25519 signature, blanks and line ends
// allowed) signs exactly manifestBytes under the key (PEM; the built-in key by default).
bool VerifyManifestSignature(std::string_view manifestBytes, std::string_view signatureText,
                             std::string_view publicKeyPem = BuiltInPublicKey());

// The manifest's bytes as text: UTF-8 with or without a byte-order mark (the mark is dropped).
std::u16string DecodeManifest(std::string_view bytes);
// The records "<PKT>" .. "</PKT>" in text order; an opening mark without its closing one gives no
// record and the search goes on after it.
std::vector<Packet> SplitManifest(std::u16string_view text);

// A file's entry in a manifest: its size and digest as the record gives them (tags SIZE and
// SHA256). None when the record lacks either or they are malformed.
struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
};
std::optional<FileDigest> RecordDigest(const Packet& record);
// Whether the file at path has exactly that size and digest.
bool FileMatches(const std::filesystem::path& file, const FileDigest& digest);

}  // namespace ov::update

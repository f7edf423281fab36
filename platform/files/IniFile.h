#pragma once
// Settings files read and written as the Windows private-profile functions do: names match without
// ASCII case, missing things give the default, a write creates file and section and leaves every
// other line as it was. The files are UTF-8 (callers holding CP949 convert at their edge). Each
// call reads the file anew, so another process's change shows at once. Writers take turns across
// threads and processes (a lock on the file's folder), so no write is lost to another's. Any
// thread; blocks on disk.
#include <filesystem>
#include <string>
#include <string_view>

namespace ovp {

// GetPrivateProfileString -> GetString, GetPrivateProfileInt -> GetInt, WritePrivateProfileString
// -> WriteString, or DeleteKey for a null value and DeleteSection for a null key.
class IniFile {
public:
    // The value of the key, trimmed of blanks and of one pair of enclosing quotes ("..." or '...');
    // `defaultValue` without trailing blanks when the file, section or key is missing.
    static std::string GetString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                                 std::string_view defaultValue = {});
    // The leading decimal number of the value (optional sign, then digits; "12ab" is 12, "ab"
    // is 0); `defaultValue` when the key is missing or its value empty.
    static int GetInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      int defaultValue);

    // Sets the key, keeping the spelling of an existing key and section name; adds the key at the
    // end of its section and the section at the end of the file when missing; creates the file.
    // False when the file cannot be written, or when a name or value holds a line break (it would
    // smuggle other keys into the file) or a key holds '='.
    static bool WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                            std::string_view value);
    // Removes the key's line; a missing file, section or key is no error and creates nothing.
    static bool DeleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key);
    // Removes the section's header and every line up to the next section.
    static bool DeleteSection(const std::filesystem::path& file, std::string_view section);
};

}  // namespace ovp

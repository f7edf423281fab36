// A member's files at the relay server: the fixtures, one folder per member sequence number, read
// as they are; and the lists the member changed, kept in a folder of their own across restarts.
#pragma once

#include <filesystem>
#include <string>

class MemberFiles {
public:
    // `fixtures` empty: every member is known and has no fixtures; `keep` empty: nothing is kept.
    MemberFiles(std::filesystem::path fixtures, std::filesystem::path keep);

    // With a fixture folder, only the members with a folder of their own are known.
    bool Known(int member) const;
    // The text of the member's fixture file; empty when there is none.
    std::string Fixture(int member, const char* name) const;

    bool Keeps() const { return !keep_.empty(); }
    // The text of the member's kept file; empty when there is none.
    std::string Kept(int member, const char* name) const;
    // Written beside and renamed over the old file, so a stop in the middle never leaves half a list.
    void Keep(int member, const char* name, const std::string& text) const;

private:
    const std::filesystem::path fixtures_;
    const std::filesystem::path keep_;
};

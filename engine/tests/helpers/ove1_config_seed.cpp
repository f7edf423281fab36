// Writes an engine's saved configuration as the engine itself would after a login with the boxes
// ticked: config.dat in <folder> and the passwords in the desktop's secret store.
//   ove1_config_seed <folder> <member> TAG=value ...
//   ove1_config_seed --list <folder> <member>      the names of the secrets stored, one a line
// Exit code 0 when the file and every secret were stored. Used by the end-to-end tests, which run
// it and the engine inside one private D-Bus session with its own keyring.
#include <cstdio>
#include <string>

#include "common/config/ConfigFile.h"
#include "common/config/PlatformConfigSecrets.h"
#include "engine/app/COVE1App.h"

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--list") {
        ov::PlatformConfigSecrets secrets(std::stoi(argv[3]));
        for (auto k : ov::ConfigFile::kSecretKeys)
            if (secrets.Lookup(k))
                std::printf("%.*s\n", static_cast<int>(k.size()), k.data());
        return 0;
    }
    if (argc < 3)
        return 2;
    const std::filesystem::path folder = argv[1];
    const int member = std::stoi(argv[2]);
    ov::EnginePacket config("<PKT></PKT>");
    for (int i = 3; i < argc; ++i) {
        const std::string pair = argv[i];
        const auto eq = pair.find('=');
        if (eq == std::string::npos)
            return 2;
        config.SetFreeTag(pair.substr(0, eq), pair.substr(eq + 1));
    }
    ov::PlatformConfigSecrets secrets(member);
    if (!secrets.Available()) {
        std::fprintf(stderr, "ove1_config_seed: no secret service\n");
        return 1;
    }
    ov::ConfigFile file(folder / "config.dat",
                        ov::ConfigFile::BuildKey(ove::COVE1App::KeyPrefixSetting(folder), member));
    const auto report = file.Save(config, &secrets);
    if (report.result != ov::ConfigFile::SaveResult::Saved || report.secretsNotSaved) {
        std::fprintf(stderr, "ove1_config_seed: not saved\n");
        return 1;
    }
    return 0;
}

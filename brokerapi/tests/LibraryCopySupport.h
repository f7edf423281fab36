// Shared by the tests that drive the built library through dlopen with a login: a private copy
// of libVexaAPI.so and the certificate kit in a scratch folder (so its VexaAPI.ini is private
// too), the demo user's certificate, and ovsim's broker with its login script.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"

namespace vexa::test {

struct LibraryCopy {
    explicit LibraryCopy(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          identity(FixtureCertificates::MakeBroker()), sim({}, &identity), script(SourceData()),
          login(SourceData(), identity.authority)
    {
        login.Attach(sim, &script);
    }
    ~LibraryCopy()
    {
        sim.Stop();
        std::filesystem::remove_all(dir);
    }
    // Copies the library and the kit, issues the certificate, starts ovsim and writes the settings.
    void SetUp()
    {
        namespace fs = std::filesystem;
        fs::remove_all(dir);
        fs::create_directories(dir / "kit");
        const fs::path bin = std::getenv("OV_BIN_DIR");
        for (const char* file : {"libVexaAPI.so", "libSKCommIF.so"})
            fs::copy_file(bin / file, dir / file, fs::copy_options::overwrite_existing);
        ::setenv("SKCOMMIF_HOME", (dir / "kit").c_str(), 1);
        ASSERT_TRUE(IssueKitCertificate(identity.authority, dir / "kit", "demo0001", "certpw12"));
        ASSERT_TRUE(sim.Start());
        std::ofstream(dir / "VexaCA.pem") << sim.AuthorityPem();
        std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
    }
    static std::filesystem::path SourceData()
    {
        return std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/broker";
    }

    std::filesystem::path dir;
    BrokerIdentity identity;
    SimBrokerServer sim;
    SimBrokerScript script;
    SimLoginScript login;
};

}  // namespace vexa::test

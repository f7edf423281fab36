// The ovsim program as the demo scripts start it: an option it cannot use ends it with its message
// and exit status before it serves anything, and whatever it had made on its servers by then
// ends before them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/PeerProcess.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // the exit status; -1 when it did not end by itself in time
    std::string errors;
};

// Runs ovsim with `args` and collects its error output until it ends (ended after a minute).
Outcome RunOvsim(const std::vector<std::string>& args)
{
    ovp::test::PeerProcess ovsim((fs::path(std::getenv("OV_BIN_DIR")) / "ovsim").string(), args,
                                 ovp::test::PeerProcess::Output::Errors);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    Outcome out;
    out.errors = ovsim.ReadToEnd(deadline);
    out.status = ovsim.Wait(deadline);
    return out;
}

TEST(Ovsim, AnOptionItCannotUseEndsItWithItsMessage)
{
    const fs::path source = std::getenv("OV_SOURCE_DIR");
    const fs::path updates = fs::temp_directory_path() / ("ovsim-options-" + std::to_string(::getpid()));
    fs::create_directories(updates);
    std::ofstream(updates / "OV2") << "program";
    const std::string broker = (source / "sim/data/broker").string();
    const std::string day = (source / "sim/data/broker/demo-day.txt").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errors;  // the whole error output; for a usage error its first line
    };
    const Case cases[] = {
        // Each fails after parts were made on its server.
        {{"--relay-port", "0", "--market-seed", "3", "--market-stocks", "50", "--chart-fault", "sideways"},
         1,
         "ovsim: --chart-fault: drop, delay, damage or unknown-id\n"},
        {{"--relay-port", "0", "--market-seed", "3", "--market-stocks", "50", "--drawings-order", "sideways"},
         1,
         "ovsim: --drawings-order takes after, before or next-stock\n"},
        {{"--relay-port", "0", "--live-consent", "Y,N"}, 1, "ovsim: --live-consent takes three of Y or N, as Y,N,N\n"},
        {{"--broker-port", "0", "--broker-data", broker, "--broker-script", "/nonexistent/day.txt"},
         1,
         "ovsim: cannot read the broker script /nonexistent/day.txt\n"},
        {{"--broker-port", "0", "--broker-data", broker, "--broker-script", day, "--broker-script-pace", "0"},
         1,
         "ovsim: --broker-script-pace takes a whole number from 1 to 100\n"},
        {{"--broker-port", "0", "--broker-data", broker, "--broker-script", day, "--broker-script-pace", "4x"},
         1,
         "ovsim: --broker-script-pace takes a whole number from 1 to 100\n"},
        {{"--relay-port", "0", "--web-port", "0", "--market-seed", "3", "--market-stocks", "50", "--update-dir",
          updates.string(), "--hoga-fault", "sideways"},
         1,
         "ovsim: --hoga-fault takes 404 or short\n"},
        // Usage errors, found once every server asked for its options.
        {{"--relay-port", "0", "--relay-colour", "red"}, 2, "ovsim: unknown option --relay-colour\n"},
        {{"--relay-port", "0", "--kit-store", updates.string()}, 2, "ovsim: --kit-store needs --kit-password\n"},
        {{"--market-seed", "3"}, 2, "usage: ovsim"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        const Outcome out = RunOvsim(c.args);
        EXPECT_EQ(out.status, c.status) << line << "\n" << out.errors;
        if (c.status == 2)
            EXPECT_EQ(out.errors.substr(0, c.errors.size()), c.errors) << line << "\n" << out.errors;
        else
            EXPECT_EQ(out.errors, c.errors) << line;
    }
    fs::remove_all(updates);
}

}  // namespace

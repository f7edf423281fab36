// The launcher's way with one 50 MB file from ovsim's update site (download of the zip archive,
// unpacking with the entry's CRC checked, the size and SHA-256 compared) against the plain way
// with the same bytes from the same server in the same run (download of the file itself and its
// SHA-256). Goal: the launcher's way at least 0.8x the plain way's bytes/s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstring>
#include <random>

#include <unistd.h>

#include "common/update/UpdateCheck.h"
#include "launcher/UpdateFiles.h"
#include "sim/web/UpdateSite.h"
#include "sim/web/WebServer.h"

namespace {
namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 50u << 20;

struct Fixture {
    Fixture() : web(WebOptions{}), site(web, UpdateSiteOptions{})
    {
        std::mt19937_64 random(7);
        bytes.resize(kFileBytes);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const std::uint64_t v = random();
            std::memcpy(bytes.data() + i, &v, 8);
        }
        digest = {bytes.size(), ov::update::Sha256Hex(bytes)};
        site.Publish("big.dat", bytes);
        web.AddPage("/plain/big.dat", bytes, "application/octet-stream");
        folder = fs::temp_directory_path() / ("bench-update-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    ~Fixture() { fs::remove_all(folder); }
    WebServer web;
    UpdateSite site;
    std::string bytes;
    ov::update::FileDigest digest;
    fs::path folder;
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

// The launcher's own limits for an archive of this size.
ovp::DownloadOptions ArchiveOptions()
{
    ovp::DownloadOptions o;
    o.limits = ovp::ArchiveLimits(qint64(kFileBytes));
    return o;
}

void BM_LauncherUpdateOneFile(benchmark::State& state)
{
    Fixture& f = Shared();
    const QUrl url(QString::fromStdString(f.web.Origin() + "/update/files/big.dat.zip"));
    for (auto _ : state) {
        ov2run::PrivateFolder temp(f.folder);
        bool ok = ov2run::DownloadHttpFile(url, temp.path() / "big.dat.zip", nullptr, ArchiveOptions()) &&
                  ov2run::UnzipToPath(temp.path() / "big.dat.zip", temp.path() / "big.dat", f.digest.size) &&
                  ov::update::FileMatches(temp.path() / "big.dat", f.digest);
        if (!ok)
            state.SkipWithError("the update failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileBytes));
}

void BM_PlainDownloadAndSha256(benchmark::State& state)
{
    Fixture& f = Shared();
    const QUrl url(QString::fromStdString(f.web.Origin() + "/plain/big.dat"));
    for (auto _ : state) {
        ov2run::PrivateFolder temp(f.folder);
        bool ok = ov2run::DownloadHttpFile(url, temp.path() / "big.dat", nullptr, ArchiveOptions()) &&
                  ov::update::FileSha256Hex(temp.path() / "big.dat") == f.digest.sha256;
        if (!ok)
            state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileBytes));
}

BENCHMARK(BM_LauncherUpdateOneFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainDownloadAndSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Throughput of the secure channel's own digest and of a suite-5 block against their yardsticks:
// HAS-160 next to OpenSSL's SHA-1 (the same shape of hash), and suite-5 encryption of a 4 KiB
// block next to a bare HAS-160 plus a bare SEED-CBC pass over the same bytes. Goal: HAS-160 at
// least 0.8x SHA-1 with the SHA instructions masked (run with OPENSSL_ia32cap=:~0x20000000),
// 0.5x with them.
#include "securechannel/BlockCipher.h"
#include "securechannel/CryptoProvider.h"
#include "securechannel/Has160.h"
#include "securechannel/SessionIv.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

using namespace cyphane;

namespace {

std::vector<std::uint8_t> Data(std::size_t n)
{
    std::vector<std::uint8_t> d(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = static_cast<std::uint8_t>(i * 131 + 17);
    return d;
}

void BM_Has160(benchmark::State& state)
{
    const auto data = Data(static_cast<std::size_t>(state.range(0)));
    std::uint8_t digest[20];
    for (auto _ : state) {
        Has160::Digest(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Has160)->Arg(64)->Arg(4096)->Arg(65536);

void BM_Sha1OpenSsl(benchmark::State& state)
{
    const auto data = Data(static_cast<std::size_t>(state.range(0)));
    // One context, set up once and only re-initialised per digest, as HAS-160 keeps its state on
    // the stack: EVP_Digest would allocate and free a context on every call, which at 64 bytes
    // costs more than the hash itself and flatters HAS-160.
    EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::uint8_t digest[20];
    unsigned len = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex2(ctx, sha1, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, digest, &len);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(sha1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha1OpenSsl)->Arg(64)->Arg(4096)->Arg(65536);

struct Suite5Key : SessionKeyRecord {
    Suite5Key()
    {
        suite = 5;
        for (int i = 0; i < 16; ++i)
            key[i] = static_cast<std::uint8_t>(0x30 + i);
    }
};

void BM_Suite5Encrypt(benchmark::State& state)
{
    const Suite5Key key;
    const auto data = Data(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(BlockCipher::PaddedLength(static_cast<int>(data.size()))));
    int outLen = 0;
    for (auto _ : state) {
        BlockCipher::Encrypt(key, out.data(), static_cast<int>(out.size()), &outLen, data.data(),
                             static_cast<int>(data.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Suite5Encrypt)->Arg(4096);

void BM_Suite5Decrypt(benchmark::State& state)
{
    const Suite5Key key;
    const auto data = Data(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> cipher(
        static_cast<std::size_t>(BlockCipher::PaddedLength(static_cast<int>(data.size()))));
    std::vector<std::uint8_t> out(data.size());
    int len = 0;
    BlockCipher::Encrypt(key, cipher.data(), static_cast<int>(cipher.size()), &len, data.data(),
                         static_cast<int>(data.size()));
    for (auto _ : state) {
        BlockCipher::Decrypt(key, out.data(), static_cast<int>(out.size()), &len, cipher.data(),
                             static_cast<int>(cipher.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Suite5Decrypt)->Arg(4096);

// The yardstick: HAS-160 of the data, then SEED-CBC over the same bytes with a cipher context
// keyed once outside the loop (only the IV is reset per block).
void BM_RawHas160PlusSeedCbc(benchmark::State& state)
{
    const Suite5Key key;
    const auto data = Data(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(data.size());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex2(ctx, CryptoProvider::Instance()->SeedCbc(), key.key, kSessionIv, 1, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::uint8_t digest[20];
    int n = 0;
    for (auto _ : state) {
        Has160::Digest(data.data(), data.size(), digest);
        EVP_CipherInit_ex2(ctx, nullptr, nullptr, kSessionIv, 1, nullptr);
        EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(digest);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RawHas160PlusSeedCbc)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();

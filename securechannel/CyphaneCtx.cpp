#include "securechannel/CyphaneCtx.h"

#include <cstddef>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CyphaneCtx, magic) == 0, "the magic must open the context");
#pragma GCC diagnostic pop

CyphaneCtx::CyphaneCtx()
{
    std::memcpy(magic, kMagic, sizeof magic);
}

CyphaneCtx::~CyphaneCtx()
{
    // A stale handle used after the free then fails the magic check instead of finding a context.
    OPENSSL_cleanse(magic, sizeof magic);
}

bool CyphaneCtx::IsContext(const void* p)
{
    return p && std::memcmp(p, kMagic, sizeof kMagic) == 0;
}

/*
 * Carries the engine's broker calls into a library loaded at run time. Loading only opens the
 * library; each call then goes through Resolve, which checks the thread, looks the function up on
 * first use and keeps its address until Free. Where no address comes back, the call does nothing
 * or returns its failure value, so callers need no check of their own.
 */
#include "engine/broker/CBrokerDll.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/EngineLog.h"
#include "platform/dynlib/NativeName.h"

namespace ove {
namespace {

// Resolve indexes this table with an Fn value, so the order must match that enum; a name out of
// place would be called through another function's signature.
const char* const kNames[] = {"HNX_Connect",
                              "HNX_IsConnected",
                              "HNX_Login",
                              "HNX_Logout",
                              "HNX_Request",
                              "HNX_AdviseRealData",
                              "HNX_ReleaseRequestData",
                              "HNX_ReleaseMessageData",
                              "HNX_GetAccountListCount",
                              "HNX_GetAccountList",
                              "HNX_GetCommMedia",
                              "HNX_Close",
                              "HNX_UnadviseRealData"};

using ConnectFn = int (*)(ovp::Hwnd, const char*, int, int, int, int);
using IntFn = int (*)();
using LoginFn = int (*)(ovp::Hwnd, const char*, const char*, const char*, int, int);
using WindowFn = int (*)(ovp::Hwnd);
using RequestFn = int (*)(ovp::Hwnd, const char*, const void*, int, int, const char*, int);
using AdviseFn = int (*)(ovp::Hwnd, const char*, const char*, int);
using ReleaseFn = void (*)(int);
using ReleaseMessageFn = void (*)(vexa::TrMessageBlock*);
using AccountFn = int (*)(int, char*, int);
using MediaFn = void (*)(char*);
using CloseFn = void (*)();

}  // namespace

// The constructing thread becomes the owner, and calls from other threads are refused, so the
// object must be made on the thread that will use it.
CBrokerDll::CBrokerDll() : owner_(std::this_thread::get_id()) {}

CBrokerDll::~CBrokerDll()
{
    Free();
}

std::filesystem::path CBrokerDll::LibraryPath(const std::filesystem::path& folder)
{
    return ovp::NativeModulePath((folder / "VexaAPI.dll").string());
}

// Empty unless a debug build defines the folder macro; LoadFromProgramFolder then has no second
// place to try.
std::filesystem::path CBrokerDll::DevelopmentFolder()
{
#if !defined(NDEBUG) && defined(OV_BROKER_DEV_FOLDER)
    return OV_BROKER_DEV_FOLDER;
#else
    return {};
#endif
}

bool CBrokerDll::Load(const std::filesystem::path& folder)
{
    if (!OnOwnerThread())
        return false;
    // Only an absolute folder: a bare name would let the loader search where the system never
    // meant to look.
    if (folder.empty() || !folder.is_absolute())
        return false;
    // A refused folder above leaves the current library in place, but from here on it is gone:
    // when the open fails, nothing is loaded.
    Free();
    if (!lib_.open(LibraryPath(folder))) {
        kLog.warn("%s", lib_.error().c_str());
        return false;
    }
    return true;
}

bool CBrokerDll::LoadFromProgramFolder(const std::filesystem::path& programFolder)
{
    // A library that is already loaded stays, whichever folder it came from.
    if (IsLoaded())
        return true;
    if (Load(programFolder))
        return true;
    const auto dev = DevelopmentFolder();
    return !dev.empty() && Load(dev);
}

void CBrokerDll::Free()
{
    if (!OnOwnerThread())
        return;
    // The kept addresses point into the library, so they go before it closes; a stale one would
    // send a later call into unloaded code.
    for (auto& f : fns_)
        f = nullptr;
    lib_.close();
}

bool CBrokerDll::OnOwnerThread() const
{
    if (std::this_thread::get_id() == owner_)
        return true;
    kLog.warn("broker library called off the main thread; call refused");
    return false;
}

// F is not checked against the function found: the alias a caller names must match the signature
// behind `which`. A failed lookup stays null in the table and is tried again at the next call.
template <class F>
F CBrokerDll::Resolve(Fn which)
{
    if (!OnOwnerThread() || !lib_.isOpen())
        return nullptr;
    if (!fns_[which])
        fns_[which] = lib_.symbol(kNames[which]);
    return reinterpret_cast<F>(fns_[which]);
}

int CBrokerDll::Request(ovp::Hwnd window, std::string_view trCode, std::string_view block)
{
    auto f = Resolve<RequestFn>(kRequest);
    if (!f)
        return -1;
    // A string_view need not end in a null, so the code is copied to gain one; the block goes with
    // its length instead.
    const std::string tr(trCode);
    // Never a continuation request: continuation keys travel inside the blocks.
    return f(window, tr.c_str(), block.data(), static_cast<int>(block.size()), 0, "", 1000);
}

bool CBrokerDll::ReleaseRequestData(int requestId)
{
    auto f = Resolve<ReleaseFn>(kReleaseRequest);
    if (!f)
        return false;
    // The library's function returns nothing, so true says only that it was called.
    f(requestId);
    return true;
}

bool CBrokerDll::ReleaseMessageData(vexa::TrMessageBlock* message)
{
    auto f = Resolve<ReleaseMessageFn>(kReleaseMessage);
    if (!f)
        return false;
    f(message);
    return true;
}

std::string CBrokerDll::GetCommMedia()
{
    auto f = Resolve<MediaFn>(kCommMedia);
    if (!f)
        return {};
    // Zero-filled, so the result is "" when the library writes nothing.
    char buf[256] = {};
    f(buf);
    buf[sizeof buf - 1] = '\0';
    return buf;
}

void CBrokerDll::AdviseRealData(ovp::Hwnd window, std::string_view feed, std::string_view keys)
{
    if (auto f = Resolve<AdviseFn>(kAdvise)) {
        // Copies for the terminating null; the length passed leaves it out, so keys of 12
        // characters pass 12.
        const std::string code(feed), k(keys);
        f(window, code.c_str(), k.c_str(), static_cast<int>(k.size()));
    }
}

void CBrokerDll::UnadviseRealData(ovp::Hwnd window, std::string_view feed, std::string_view keys)
{
    if (auto f = Resolve<AdviseFn>(kUnadvise)) {
        const std::string code(feed), k(keys);
        f(window, code.c_str(), k.c_str(), static_cast<int>(k.size()));
    }
}

bool CBrokerDll::Connect(ovp::Hwnd window, const std::string& host)
{
    auto f = Resolve<ConnectFn>(kConnect);
    // A missing function and a zero return both give false.
    return f && f(window, host.c_str(), kServerPort, kMessageBase, -1, 512) != 0;
}

bool CBrokerDll::Login(ovp::Hwnd window, const std::string& id, const std::string& pwd, const std::string& certPwd)
{
    auto f = Resolve<LoginFn>(kLogin);
    return f && f(window, id.c_str(), pwd.c_str(), certPwd.c_str(), 0, 0) != 0;
}

bool CBrokerDll::IsConnected()
{
    auto f = Resolve<IntFn>(kIsConnected);
    return f && f() != 0;
}

void CBrokerDll::Logout(ovp::Hwnd window)
{
    if (auto f = Resolve<WindowFn>(kLogout))
        f(window);
}

void CBrokerDll::Close()
{
    if (auto f = Resolve<CloseFn>(kClose))
        f();
}

int CBrokerDll::GetAccountListCount()
{
    auto f = Resolve<IntFn>(kAccountCount);
    return f ? f() : 0;
}

std::string CBrokerDll::GetAccount(int index)
{
    auto f = Resolve<AccountFn>(kAccountList);
    if (!f)
        return {};
    // The library is told 15 of the 16 bytes: a text filling bytes 0 to 14 still has byte 15 for
    // its null.
    char buf[16] = {};
    if (!f(index, buf, 15))
        return {};
    buf[15] = '\0';
    return buf;
}

}  // namespace ove

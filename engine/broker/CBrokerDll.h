#pragma once
// The engine's binding of the broker API library: loaded by absolute path from the engine's own
// folder (a development folder only in debug builds: a library planted elsewhere is never picked
// up), each function looked up by name at its first use and forgotten with the module. Load, Free
// and every call happen on the thread that created the binding (the main thread); a call from any
// other thread is refused, because the library's request core is not thread-safe.
#include <filesystem>
#include <thread>

#include "engine/broker/BrokerApi.h"
#include "platform/dynlib/DynamicLibrary.h"

namespace ove {

class CBrokerDll final : public BrokerApi {
public:
    static constexpr int kServerPort = 20001;
    static constexpr int kMessageBase = 1024;

    CBrokerDll();
    ~CBrokerDll() override;

    // Loads "VexaAPI.dll" (its Linux name) from `folder`, which must be absolute.
    bool Load(const std::filesystem::path& folder);
    // The program folder, then (debug builds only) the development folder.
    bool LoadFromProgramFolder(const std::filesystem::path& programFolder);
    void Free();
    bool IsLoaded() const { return lib_.isOpen(); }
    static std::filesystem::path LibraryPath(const std::filesystem::path& folder);
    // The development folder of debug builds; empty in release builds.
    static std::filesystem::path DevelopmentFolder();

    int Request(ovp::Hwnd window, std::string_view trCode, std::string_view block) override;
    bool ReleaseRequestData(int requestId) override;
    bool ReleaseMessageData(vexa::TrMessageBlock* message) override;
    std::string GetCommMedia() override;
    void AdviseRealData(ovp::Hwnd window, std::string_view feed, std::string_view keys) override;
    void UnadviseRealData(ovp::Hwnd window, std::string_view feed, std::string_view keys) override;
    bool Connect(ovp::Hwnd window, const std::string& host) override;
    bool Login(ovp::Hwnd window, const std::string& id, const std::string& pwd, const std::string& certPwd) override;
    bool IsConnected() override;
    void Logout(ovp::Hwnd window) override;
    void Close() override;
    int GetAccountListCount() override;
    std::string GetAccount(int index) override;

private:
    enum Fn {
        kConnect,
        kIsConnected,
        kLogin,
        kLogout,
        kRequest,
        kAdvise,
        kReleaseRequest,
        kReleaseMessage,
        kAccountCount,
        kAccountList,
        kCommMedia,
        kClose,
        kUnadvise,
        kFnCount
    };
    template <class F>
    F Resolve(Fn which);
    bool OnOwnerThread() const;

    ovp::DynamicLibrary lib_;
    void* fns_[kFnCount] = {};
    std::thread::id owner_;
};

}  // namespace ove

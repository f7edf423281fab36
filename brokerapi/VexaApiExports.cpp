// The exported functions: each is one call on the manager window, which the library creates when
// it is loaded, on the loading thread. Before that start succeeded, every export fails.
#include "brokerapi/VexaAPI.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/cert/CCertModule.h"
#include "brokerapi/frames/LzoCodec.h"
#include "brokerapi/login/AccountGetters.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "brokerapi/service/CServiceRequests.h"
#include "platform/os/LibraryExitHandler.h"
#include "platform/shell/DialogService.h"
#include "platform/text/Codepage.h"
#include "securechannel/CyphaneS.h"

#include <fstream>
#include <sstream>

namespace {

// Explicit lifetime: no exit handler of its own, ended only by the library's end (EndOnce).
vexa::CCommGateWnd* gManager = nullptr;

// The account getters over the login's accounts, their errors kept in the session's values.
vexa::AccountGetters Accounts()
{
    return {vexa::Login(), vexa::Session()};
}

std::filesystem::path OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) && info.dli_fname)
        return std::filesystem::absolute(info.dli_fname).parent_path();
    return std::filesystem::current_path();
}

// Copies a NUL-terminated text into a caller buffer of unknown size, never more than `room`
// bytes (the documented minimum) including the terminator.
void CopyOut(char* out, const std::string& text, std::size_t room)
{
    if (!out || room == 0)
        return;
    const std::size_t n = std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Start-up failures have no caller to report to: a system-modal box is all there is.
void FailStart(const char* utf8)
{
    ovp::CurrentDialogService().messageBox(nullptr, QString::fromUtf8(utf8), QString(), ovp::MB_SYSTEMMODAL);
}

void ArmEndAtExit();

__attribute__((constructor)) void StartLibrary()
{
    auto& s = vexa::Session();
    s.libraryFolder = OwnFolder().string();
    s.commonFolder = s.libraryFolder + "/../Common";
    if (!vexa::LzoCodec::Init()) {  // no manager: every export fails
        FailStart("압축모듈 초기화에 실패하였습니다.");
        return;
    }
    auto manager = std::make_unique<vexa::CCommGateWnd>(std::filesystem::path(s.libraryFolder) / "VexaAPI.ini");
    if (!manager->CreateManager()) {
        FailStart("윈도우 생성에 실패했습니다.");
        return;
    }
    // The secure channel checks every server hello against this CA.
    if (std::ifstream pem{manager->settings().trustAnchorFile(), std::ios::binary}) {
        std::stringstream text;
        text << pem.rdbuf();
        const std::string s = text.str();
        CY_Set_Trust_Anchor(s.data(), int(s.size()));
    }
    manager->requests().SetSigner(&vexa::CCertModule::Instance());
    gManager = manager.release();
    ArmEndAtExit();
}

// Logout, disconnect and unload end every use of the passwords.
void ForgetPasswords()
{
    vexa::Login().WipePasswords();
    vexa::CCertModule::Instance().Reset();
}

// The library's end, once. An unload (dlclose) runs it from the destructor function below, while
// the library's static objects still stand. A process that exits with the library loaded destroys
// every static object (the exit handlers) before any destructor function runs: there it runs
// from an exit handler registered after the objects it uses were made, so it comes before their
// own end.
bool gEnded = false;

void EndOnce()
{
    if (gEnded)
        return;
    gEnded = true;
    ForgetPasswords();
    if (gManager) {
        gManager->Shutdown(true);  // nothing goes on the wire from an unload
        gManager->Disconnect();
        delete std::exchange(gManager, nullptr);
    }
    vexa::CCertModule::Instance().Unload();
}

void EndAtExit(void*)
{
    EndOnce();
}

// Registers the end with the exit handlers, after the static objects it uses exist: the login
// session, the certificate module and, through the manager, the platform's window and thread
// records. Again after the first connect, whose sockets make records of their own. An unload
// removes the registrations with the library.
void ArmEndAtExit()
{
    vexa::Login();
    vexa::CCertModule::Instance();
    ovp::AtLibraryExit(EndAtExit);
}

__attribute__((destructor)) void EndLibrary()
{
    EndOnce();
}

}  // namespace

HNX_API int HNX_Connect(ovp::Hwnd client, const char* server, int port, int messageBase, int timeoutMs,
                        int largestPacket)
{
    if (!gManager)
        return 0;
    const int connected = gManager->Connect(client, server, port, messageBase, timeoutMs, largestPacket);
    static bool armedAfterConnect = false;
    if (connected && !std::exchange(armedAfterConnect, true))
        ArmEndAtExit();
    return connected;
}
HNX_API int HNX_IsConnected()
{
    return gManager ? gManager->IsConnected() : 0;
}
HNX_API int HNX_Disconnect()
{
    ForgetPasswords();
    return gManager ? gManager->Disconnect() : 0;
}
HNX_API int HNX_SetMainWnd(ovp::Hwnd window)
{
    return gManager ? gManager->SetMainWnd(window) : 0;
}
HNX_API int HNX_GetLastError()
{
    return vexa::Session().lastError;
}
HNX_API int HNX_GetErrorMessage(int code, char* out, int outSize)
{
    return vexa::ApiErrors::CopyMessage(code, out, outSize);
}
HNX_API void HNX_SetMode(const char* key, const char* value)
{
    if (!key || !value)
        return;
    if (vexa::Session().ApplyMode(key, value) == vexa::SessionInfo::ModeEffect::ShowChartManager &&
        !(gManager && gManager->services().ShowEqManager())) {
        // The chart library is linked only by a login; until then there is nothing to show.
        ovp::CurrentDialogService().messageBox(nullptr, QString::fromUtf8("차트라이브러리가 연동되지 않았습니다."),
                                               QString(), ovp::MB_OK);
    }
}
HNX_API void HNX_SetNotifyFlag(int flag)
{
    vexa::Session().notifyFlag = flag;
}
HNX_API void HNX_SetUseAPIVer(const char* text)
{
    vexa::Session().callerKind = text ? text : "";
}
HNX_API void HNX_GetCommMedia(char* out)
{
    CopyOut(out, vexa::Session().mediaCode, 3);
}
HNX_API void HNX_GetHNXMedia(char* out)
{
    CopyOut(out, std::string(1, vexa::Session().mediaLetter), 2);
}
HNX_API void HNX_GetClientIP(char* out)
{
    CopyOut(out, vexa::Session().localAddressPadded, 16);
}
HNX_API void HNX_GetAPIPath(char* out)
{
    CopyOut(out, vexa::Session().libraryFolder, 4096);
}

HNX_API int HNX_Request(ovp::Hwnd window, const char* trCode, const void* inBlock, int length, int next,
                        const char* continuationKey, int timeoutSeconds)
{
    return gManager
               ? gManager->requests().Request(window, trCode, inBlock, length, next, continuationKey, timeoutSeconds)
               : -1;
}
HNX_API int HNX_RequestData(ovp::Hwnd window, const char* trCode, const void* data, int length, char headerKind,
                            int compress, int encrypt, int sign, int next, int timeoutSeconds)
{
    return gManager ? gManager->requests().RequestData(window, trCode, data, length, headerKind, compress, encrypt,
                                                       sign, next, timeoutSeconds)
                    : -1;
}
HNX_API int HNX_RequestDataEx(ovp::Hwnd window, const char* trCode, const void* data, int length, int accountOffset,
                              char headerKind, const char* headerText, int compress, int encrypt, int sign, int next,
                              const char* continuationKey, int timeoutSeconds)
{
    return gManager
               ? gManager->requests().RequestDataEx(window, trCode, data, length, accountOffset, headerKind, headerText,
                                                    compress, encrypt, sign, next, continuationKey, timeoutSeconds)
               : -1;
}
HNX_API void HNX_ReleaseRequestData(int requestId)
{
    if (gManager)
        gManager->requests().ReleaseRequestData(requestId);
}
HNX_API void HNX_ReleaseMessageData(vexa::TrMessageBlock* message)
{
    if (gManager)
        gManager->requests().ReleaseMessageData(message);
}
HNX_API int HNX_SetHeaderInfo(const char* key, const char* value)
{
    return gManager ? gManager->requests().SetHeaderInfo(key, value) : 0;
}
HNX_API int HNX_GetTRCountPerSec(const char* trCode)
{
    return gManager ? gManager->requests().GetTRCountPerSec(trCode) : -1;
}
HNX_API int HNX_GetTRCountBaseSec(const char* trCode)
{
    return gManager ? gManager->requests().GetTRCountBaseSec(trCode) : -1;
}
HNX_API int HNX_GetTRCountRequest(const char* trCode)
{
    return gManager ? gManager->requests().GetTRCountRequest(trCode) : -1;
}
HNX_API int HNX_GetTRCountLimit(const char* trCode)
{
    return gManager ? gManager->requests().GetTRCountLimit(trCode) : -1;
}
HNX_API int HNX_AdviseRealData(ovp::Hwnd window, const char* code, const char* keys, int keyLength)
{
    return gManager ? gManager->realtime().AdviseRealData(window, code, keys, keyLength) : 0;
}
HNX_API int HNX_UnadviseRealData(ovp::Hwnd window, const char* code, const char* keys, int keyLength)
{
    return gManager ? gManager->realtime().UnadviseRealData(window, code, keys, keyLength) : 0;
}
HNX_API int HNX_UnadviseWindow(ovp::Hwnd window)
{
    return gManager ? gManager->realtime().UnadviseWindow(window) : -2;
}
HNX_API int HNX_Logout(ovp::Hwnd)
{
    const int rc = gManager ? gManager->realtime().Logout() : 1;
    ForgetPasswords();
    return rc;
}
HNX_API int HNX_Login(ovp::Hwnd client, const char* userId, const char* password, const char* certPassword,
                      int serverType, int showCertErrorDialogs)
{
    return gManager ? gManager->Login(client, userId, password, certPassword, serverType, showCertErrorDialogs) : 0;
}
HNX_API int HNX_GetAccountListCount()
{
    return Accounts().GetAccountListCount();
}
HNX_API int HNX_GetAccountList(int index, char* out, int outSize)
{
    return Accounts().GetAccountList(index, out, outSize);
}
HNX_API int HNX_GetAccountName(const char* account, char* out, int outSize)
{
    return Accounts().GetAccountName(account, out, outSize);
}
HNX_API int HNX_GetAcctDetailName(const char* account, char* out, int outSize)
{
    return Accounts().GetAcctDetailName(account, out, outSize);
}
HNX_API int HNX_GetAcctNickname(const char* account, char* out, int outSize)
{
    return Accounts().GetAcctNickname(account, out, outSize);
}
HNX_API void HNX_GetServerName(char* out)
{
    CopyOut(out, vexa::Login().sessionText20, 21);
}
HNX_API void HNX_GetProcBranchNo(char* out)
{
    CopyOut(out, vexa::Login().branch[0], 9);
}
HNX_API int HNX_GetUseOverFuture()
{
    return vexa::Session().overseasFutures;
}
HNX_API int HNX_GetUseFX()
{
    return vexa::Session().fx;
}

HNX_API int HNX_RequestService(ovp::Hwnd window, const char* service, const char* data)
{
    return gManager ? gManager->services().RequestService(window, service, data) : -23;
}
HNX_API int HNX_RemoveService(ovp::Hwnd window, const char* service, const char* data)
{
    return gManager ? gManager->services().RemoveService(window, service, data) : -23;
}
HNX_API int HNX_IsChartLib()
{
    return gManager ? gManager->services().IsChartLib() : 0;
}
HNX_API int HNX_RequestLinkToHTS(ovp::Hwnd, const char* linkName, const char* data, const char* filler)
{
    return gManager ? gManager->services().RequestLinkToHTS(linkName, data, filler) : 0;
}
HNX_API int HNX_AdviseLinkFromHTS(ovp::Hwnd window)
{
    return gManager ? gManager->services().AdviseLinkFromHTS(window) : 0;
}
HNX_API int HNX_UnAdviseLinkFromHTS(ovp::Hwnd window)
{
    return gManager ? gManager->services().UnAdviseLinkFromHTS(window) : 0;
}

namespace {

// LZO1X expands a byte to at most a few hundred; the unsized form decompresses into a buffer of
// its own first, so a damaged input never makes the library itself write past anything.
constexpr std::size_t kMaxExpansion = 256;
constexpr std::size_t kMaxDecompressed = std::size_t(64) << 20;

int Decompress(const void* source, void* destination, int sourceLength, std::size_t room, bool sized)
{
    if (!source || !destination)
        return -1;
    if (sourceLength <= 0)
        return 0;
    vexa::Bytes out;
    const vexa::ByteView in(static_cast<const std::uint8_t*>(source), std::size_t(sourceLength));
    switch (vexa::LzoCodec::Decompress(in, room, out)) {
    case vexa::LzoCodec::Result::Ok:
        break;
    case vexa::LzoCodec::Result::Overflow:
        return sized ? -20 : 0;
    default:
        return 0;
    }
    if (!out.empty())
        std::memcpy(destination, out.data(), out.size());
    return int(out.size());
}

}  // namespace

HNX_API int HNX_Decompress(const void* source, void* destination, int sourceLength)
{
    const std::size_t room =
        sourceLength > 0 ? std::min(std::size_t(sourceLength) * kMaxExpansion + 64, kMaxDecompressed) : 0;
    return Decompress(source, destination, sourceLength, room, false);
}
HNX_API int HNX_DecompressEx(const void* source, void* destination, int sourceLength, int destinationSize)
{
    if (destinationSize < 0)
        return -1;
    return Decompress(source, destination, sourceLength, std::size_t(destinationSize), true);
}
HNX_API void HNX_Close()
{
    if (gManager)
        gManager->Shutdown(false);
}

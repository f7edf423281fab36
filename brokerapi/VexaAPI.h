#pragma once
// The exported functions of libVexaAPI.so, for callers that link or dlopen the library. Call every
// function on the thread that loaded the library (it owns the manager window); results arrive as
// messages at the message base given to HNX_Connect. Texts are NUL-terminated CP949 bytes.
#include "brokerapi/base/HnxRecords.h"
#include "platform/window/Hwnd.h"

#define HNX_API extern "C" __attribute__((visibility("default")))

HNX_API int HNX_Connect(ovp::Hwnd client, const char* server, int port, int messageBase, int timeoutMs,
                        int largestPacket);
HNX_API int HNX_IsConnected();
HNX_API int HNX_Disconnect();
HNX_API int HNX_SetMainWnd(ovp::Hwnd window);
HNX_API int HNX_GetLastError();
HNX_API int HNX_GetErrorMessage(int code, char* out, int outSize);
HNX_API void HNX_SetMode(const char* key, const char* value);
HNX_API void HNX_SetNotifyFlag(int flag);
HNX_API void HNX_SetUseAPIVer(const char* text);
// The getters below write into caller buffers that have no size argument; callers provide at least
// the room given: media code 3, media letter 2, client address 16, path 4096 bytes.
HNX_API void HNX_GetCommMedia(char* out);
HNX_API void HNX_GetHNXMedia(char* out);
HNX_API void HNX_GetClientIP(char* out);
HNX_API void HNX_GetAPIPath(char* out);

// Requests: the request id (0 to 255) or a negative error code, which also reaches the window as
// a system-error message. Reply blocks stay the library's until HNX_ReleaseRequestData; message
// blocks until HNX_ReleaseMessageData.
HNX_API int HNX_Request(ovp::Hwnd window, const char* trCode, const void* inBlock, int length, int next,
                        const char* continuationKey, int timeoutSeconds);
HNX_API int HNX_RequestData(ovp::Hwnd window, const char* trCode, const void* data, int length, char headerKind,
                            int compress, int encrypt, int sign, int next, int timeoutSeconds);
HNX_API int HNX_RequestDataEx(ovp::Hwnd window, const char* trCode, const void* data, int length, int accountOffset,
                              char headerKind, const char* headerText, int compress, int encrypt, int sign, int next,
                              const char* continuationKey, int timeoutSeconds);
HNX_API void HNX_ReleaseRequestData(int requestId);
HNX_API void HNX_ReleaseMessageData(vexa::TrMessageBlock* message);
HNX_API int HNX_SetHeaderInfo(const char* key, const char* value);
HNX_API int HNX_GetTRCountPerSec(const char* trCode);
HNX_API int HNX_GetTRCountBaseSec(const char* trCode);
HNX_API int HNX_GetTRCountRequest(const char* trCode);
HNX_API int HNX_GetTRCountLimit(const char* trCode);
// Real time: records arrive as WM_HNX_REALDATA, valid only while the message is handled.
HNX_API int HNX_AdviseRealData(ovp::Hwnd window, const char* code, const char* keys, int keyLength);
HNX_API int HNX_UnadviseRealData(ovp::Hwnd window, const char* code, const char* keys, int keyLength);
HNX_API int HNX_UnadviseWindow(ovp::Hwnd window);
HNX_API int HNX_Logout(ovp::Hwnd window);

// Login: 1 when the chain started; its result arrives as WM_HNX_LOGIN (base + 5) with the code
// text as wParam and the message text as lParam ("0000" and "로그인 성공" on success). Server type
// 0 real, 1 demo ('0' and '1' too), 2 the third kind, 8 and 9 quote-only.
HNX_API int HNX_Login(ovp::Hwnd client, const char* userId, const char* password, const char* certPassword,
                      int serverType, int showCertErrorDialogs);
// Accounts of the last login. Out sizes: above 11 for the number, above 40 for the texts; a
// smaller size fails with the last error -20, an unknown index with -12.
HNX_API int HNX_GetAccountListCount();
HNX_API int HNX_GetAccountList(int index, char* out, int outSize);
HNX_API int HNX_GetAccountName(const char* account, char* out, int outSize);
HNX_API int HNX_GetAcctDetailName(const char* account, char* out, int outSize);
HNX_API int HNX_GetAcctNickname(const char* account, char* out, int outSize);
// Session values of the last login; the buffers hold at least 21 (server name) and 9 bytes.
HNX_API void HNX_GetServerName(char* out);
HNX_API void HNX_GetProcBranchNo(char* out);
HNX_API int HNX_GetUseOverFuture();
HNX_API int HNX_GetUseFX();

// Services: "t1833" and "t1834" take the path of a condition file (.ADF), or null to let the user
// choose one; the chart services need the broker's chart library (-31 without it, -32 on the
// demo server). HNX_RemoveService "t1834" takes the key of a standing condition search.
HNX_API int HNX_RequestService(ovp::Hwnd window, const char* service, const char* data);
HNX_API int HNX_RemoveService(ovp::Hwnd window, const char* service, const char* data);
HNX_API int HNX_IsChartLib();
// The broker's trading terminal: 128-byte link records by copy-data (code 1010). Incoming records
// reach every advised window as WM_HNX_LINKDATA (base + 8) with wParam 10.
HNX_API int HNX_RequestLinkToHTS(ovp::Hwnd window, const char* linkName, const char* data, const char* filler);
HNX_API int HNX_AdviseLinkFromHTS(ovp::Hwnd window);
HNX_API int HNX_UnAdviseLinkFromHTS(ovp::Hwnd window);

// LZO1X data: the decompressed length, -1 for a null pointer, 0 for data that are not LZO1X.
// HNX_Decompress cannot know the destination's size: the caller must have room for all of it.
// HNX_DecompressEx writes at most destinationSize bytes and gives -20 when they are not enough.
HNX_API int HNX_Decompress(const void* source, void* destination, int sourceLength);
HNX_API int HNX_DecompressEx(const void* source, void* destination, int sourceLength, int destinationSize);

// The caller's close, before it unloads the library: ends the standing condition searches and
// sends the usage report over the request connection (once; a second call sends nothing). The
// connections stay as they are: HNX_Disconnect or the unload closes them. Unloading without this
// call sends nothing.
HNX_API void HNX_Close();

// The certificate kit stand-in: the twelve entry points the broker library calls, over the store
// of KitStore.h. A selection finds the certificates whose DN matches (all of them for an empty
// DN), lets the user choose when more than one does, asks for the password when none came, and
// opens the private key with it; the chosen folder travels in the selection area and, once
// preset, in the context. Signing opens the key again with the password the caller passes, so
// no key stays in memory between calls. Prompts go through the platform's dialog service and
// need the desktop's thread; elsewhere an empty password is a cancelled prompt.
#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include "brokerapi/cert/SKCommIF.h"
#include "platform/shell/DialogService.h"
#include "platform/text/Codepage.h"
#include "stand-ins/SKCommIF/KitStore.h"

#define SK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kPathAt = 2048;  // in the selection area: the chosen certificate's folder
constexpr int kPathRoom = 2040;
constexpr int kContextPathAt = 16;
constexpr int kContextPathRoom = kSkContextSize - kContextPathAt;
constexpr char kContextMagic[4] = {'S', 'K', 'C', 'X'};

thread_local int gLastError = 0;
thread_local std::string gLastText;

int Fail(int code, const char* utf8)
{
    gLastError = code;
    gLastText = ovp::Utf8ToCp949(utf8);
    return code;
}

bool OnDesktopThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// The password prompt: OK gives the typed text, anything else nothing.
bool AskPassword(const std::string& dn, std::string& password)
{
    if (!OnDesktopThread())
        return false;
    QWidget w;
    w.setObjectName("SKCommIF.password");
    w.setWindowTitle(QString::fromUtf8("인증서 암호 입력"));
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel(QString::fromUtf8(dn.c_str()), &w));
    auto* edit = new QLineEdit(&w);
    edit->setObjectName("password");
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &w);
    layout->addWidget(buttons);
    auto& dialogs = ovp::CurrentDialogService();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &w, [&] { dialogs.endModal(w, ovp::IDOK); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &w, [&] { dialogs.endModal(w, ovp::IDCANCEL); });
    if (dialogs.runModal(w) != ovp::IDOK)
        return false;
    const QByteArray typed = edit->text().toUtf8();
    password.assign(typed.constData(), std::size_t(typed.size()));
    edit->clear();
    return true;
}

// The choice among several certificates: the chosen index, or -1 when cancelled.
int AskChoice(const std::vector<skkit::StoredCert>& certs)
{
    if (!OnDesktopThread())
        return -1;
    QWidget w;
    w.setObjectName("SKCommIF.choice");
    w.setWindowTitle(QString::fromUtf8("인증서 선택"));
    auto* layout = new QVBoxLayout(&w);
    auto* list = new QListWidget(&w);
    for (const auto& c : certs)
        list->addItem(QString::fromUtf8(c.dn.c_str()));
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &w);
    layout->addWidget(buttons);
    auto& dialogs = ovp::CurrentDialogService();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &w, [&] { dialogs.endModal(w, ovp::IDOK); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &w, [&] { dialogs.endModal(w, ovp::IDCANCEL); });
    if (dialogs.runModal(w) != ovp::IDOK)
        return -1;
    return list->currentRow();
}

std::string Trimmed(const char* text, std::size_t room)
{
    std::string s(text, strnlen(text, room));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

std::string ContextPath(const void* context)
{
    const auto* c = static_cast<const char*>(context);
    if (std::memcmp(c, kContextMagic, 4) != 0)
        return {};
    return Trimmed(c + kContextPathAt, kContextPathRoom);
}

SkData Allocated(const unsigned char* bytes, int n)
{
    SkData out{n, static_cast<unsigned char*>(std::malloc(std::size_t(n > 0 ? n : 1)))};
    if (out.data && n > 0)
        std::memcpy(out.data, bytes, std::size_t(n));
    return out;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

SK_EXPORT int sk_if_cert_InitContextApp(void* context, int, int)
{
    if (!context)
        return Fail(-1, "컨텍스트가 없습니다.");
    std::memset(context, 0, kSkContextSize);
    std::memcpy(context, kContextMagic, 4);
    gLastError = 0;
    gLastText.clear();
    return 0;
}

SK_EXPORT const char* sk_if_GetLastErrorMsg()
{
    return gLastText.c_str();
}

SK_EXPORT int sk_if_GetLastErrorCode()
{
    return gLastError;
}

// One attempt is all the library allows, and all this kit ever makes.
SK_EXPORT void sk_if_SetWrongPasswordLimit(int) {}

SK_EXPORT int sk_if_CertSetSelectExt()
{
    return 0;
}

SK_EXPORT int sk_if_SelectMatchedContext(void* selection, const char* dn, const char*)
{
    auto* area = static_cast<char*>(selection);
    if (!area)
        return Fail(-1, "선택 영역이 없습니다.");
    const std::string wanted = dn ? Trimmed(dn, kSkDnRoom) : std::string();
    std::vector<skkit::StoredCert> matching;
    for (auto& c : skkit::List(skkit::StoreFolder()))
        if (wanted.empty() || SameNoCase(c.dn, wanted))
            matching.push_back(std::move(c));
    if (matching.empty())
        return Fail(kSkErrNoCertificate, "인증서가 없습니다.");
    std::size_t chosen = 0;
    if (matching.size() > 1) {
        const int i = AskChoice(matching);
        if (i < 0 || std::size_t(i) >= matching.size())
            return Fail(kSkErrCancelled, "인증서 선택이 취소되었습니다.");
        chosen = std::size_t(i);
    }
    const skkit::StoredCert& cert = matching[chosen];
    if (cert.expired)
        return Fail(kSkErrExpired, "인증서의 유효기간이 지났습니다.");

    std::string password = Trimmed(area + kSkPasswordAt, kSkPasswordRoom);
    if (password.empty() && !AskPassword(cert.dn, password))
        return Fail(kSkErrCancelled, "인증서 암호 입력이 취소되었습니다.");
    const bool opens = skkit::ReadKey(cert.folder, password) != nullptr;
    OPENSSL_cleanse(password.data(), password.size());
    ERR_clear_error();
    if (!opens)
        return Fail(kSkErrWrongPassword2, "인증서 암호가 맞지 않습니다.");

    const std::string folder = cert.folder.string();
    if (folder.size() >= std::size_t(kPathRoom))
        return Fail(-1, "인증서 경로가 너무 깁니다.");
    std::memset(area + kPathAt, 0, kPathRoom);
    std::memcpy(area + kPathAt, folder.data(), folder.size());

    // The public key the library reads back: DER SubjectPublicKeyInfo and its length.
    skkit::CertPtr x = skkit::ReadCert(cert.folder);
    unsigned char* der = nullptr;
    const int n = x ? i2d_PUBKEY(X509_get0_pubkey(x.get()), &der) : -1;
    if (n <= 0 || n > kSkPublicKeyRoom) {
        OPENSSL_free(der);
        return Fail(-1, "공개키를 읽을 수 없습니다.");
    }
    std::memcpy(area + kSkPublicKeyAt, der, std::size_t(n));
    const std::int32_t len = n;
    std::memcpy(area + kSkPublicKeyLengthAt, &len, 4);
    OPENSSL_free(der);
    gLastError = 0;
    return 0;
}

SK_EXPORT int sk_if_cert_preset_context(void* context, void* selection)
{
    if (!context || !selection)
        return Fail(-1, "컨텍스트가 없습니다.");
    const std::string folder = Trimmed(static_cast<const char*>(selection) + kPathAt, kPathRoom);
    if (folder.empty() || folder.size() >= std::size_t(kContextPathRoom))
        return Fail(-1, "선택된 인증서가 없습니다.");
    auto* c = static_cast<char*>(context);
    std::memcpy(c, kContextMagic, 4);
    std::memset(c + kContextPathAt, 0, kContextPathRoom);
    std::memcpy(c + kContextPathAt, folder.data(), folder.size());
    return 0;
}

SK_EXPORT int sk_if_PublicKeyExtract(const void* at4092, int length, unsigned char* out, std::int32_t* outLength)
{
    if (!at4092 || !out || !outLength || length <= 0 || length > kSkPublicKeyRoom)
        return 0;
    std::memcpy(out, at4092, std::size_t(length));
    *outLength = length;
    return 1;
}

// The user-ID signature: a PKCS#7 SignedData over the data, with the signer's certificate, in DER,
// so the server can check it against the certificate it issued.
SK_EXPORT int sk_if_cert_SignData(void* context, const char* password, SkData* in, SkData* out)
{
    if (!context || !password || !in || !out || !in->data || in->length < 0)
        return Fail(-1, "인자가 잘못되었습니다.");
    const std::string folder = ContextPath(context);
    if (folder.empty())
        return Fail(-1, "선택된 인증서가 없습니다.");
    skkit::CertPtr cert = skkit::ReadCert(folder);
    skkit::KeyPtr key = skkit::ReadKey(folder, password);
    ERR_clear_error();
    if (!cert || !key)
        return Fail(kSkErrWrongPassword2, "인증서 암호가 맞지 않습니다.");
    BIO* data = BIO_new_mem_buf(in->data, in->length);
    PKCS7* p7 = PKCS7_sign(cert.get(), key.get(), nullptr, data, PKCS7_BINARY | PKCS7_NOSMIMECAP);
    BIO_free(data);
    if (!p7)
        return Fail(-1, "서명에 실패했습니다.");
    unsigned char* der = nullptr;
    const int n = i2d_PKCS7(p7, &der);
    PKCS7_free(p7);
    if (n <= 0)
        return Fail(-1, "서명에 실패했습니다.");
    *out = Allocated(der, n);
    OPENSSL_free(der);
    return out->data ? 0 : Fail(-1, "메모리가 부족합니다.");
}

// Order signatures: the bare RSA PKCS#1 v1.5 SHA-256 signature of the bytes.
SK_EXPORT int sk_if_cert_SignData_notEncode(void* context, const char* password, SkData* in, SkData* out,
                                            unsigned char*)
{
    if (!context || !password || !in || !out || !in->data || in->length < 0)
        return Fail(-1, "인자가 잘못되었습니다.");
    const std::string folder = ContextPath(context);
    skkit::KeyPtr key = folder.empty() ? nullptr : skkit::ReadKey(folder, password);
    ERR_clear_error();
    if (!key) {
        Fail(kSkErrWrongPassword2, "인증서 암호가 맞지 않습니다.");
        return -1;
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    std::size_t n = 0;
    std::string sig;
    bool ok = EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
              EVP_DigestSign(md, nullptr, &n, in->data, std::size_t(in->length)) == 1;
    if (ok) {
        sig.resize(n);
        ok = EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &n, in->data, std::size_t(in->length)) ==
             1;
    }
    EVP_MD_CTX_free(md);
    if (!ok) {
        Fail(-1, "서명에 실패했습니다.");
        return -1;
    }
    *out = Allocated(reinterpret_cast<const unsigned char*>(sig.data()), int(n));
    return out->data ? 0 : -1;
}

SK_EXPORT void sk_if_cert_MemFree(void* data)
{
    std::free(data);
}

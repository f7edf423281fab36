/* libCyphaneS: the client side of the secure channel on the broker's request connection. A caller
 * creates one context per connection, drives the handshake (Hello, Hello_Re, ID, ID_Re, PWD,
 * PWD_Re) with the server's replies, then encrypts and decrypts request blocks with the session
 * key. No call touches a socket, takes a lock or logs. The handshake calls and CY_Free_Cyphane_Ctx
 * must not overlap other calls on the same context; the block calls may run on several threads.
 * Every call returns 0 (or the documented positive value) or one of the CY_E_* codes below. */
#ifndef CYPHANES_H
#define CYPHANES_H

#if defined(__GNUC__)
#define CYPHANES_API __attribute__((visibility("default")))
#else
#define CYPHANES_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CyphaneCtx CyphaneCtx;

enum {
    CY_OK = 0,
    CY_E_BUFFER = -1000,           /* output buffer too small; nothing usable written */
    CY_E_UNEXPECTED = -1001,       /* unknown digest tag, missing keyword, unexpected answer */
    CY_E_NOT_A_CONTEXT = -1003,    /* null pointer or the magic is missing */
    CY_E_CERT_UNREADABLE = -1006,  /* the server certificate cannot be read */
    CY_E_NOT_SIGNED = -1009,       /* the server hello carries no signature */
    CY_E_BAD_SIGNATURE = -1010,    /* the server's signature does not match */
    CY_E_CERT_EXPIRED = -1011,     /* server certificate outside its validity period */
    CY_E_ANCHOR_EXPIRED = -1012,   /* trust anchor outside its validity period */
    CY_E_ANCHOR_SIGNATURE = -1013, /* trust anchor's own signature does not verify */
    CY_E_CERT_NOT_ISSUED = -1014,  /* server certificate not signed by the trust anchor */
    CY_E_NO_ANCHOR = -1017,        /* no trust anchor configured, or it cannot be read */
    CY_E_DIGEST = -1018,           /* digest mismatch, malformed header or length field */
    CY_E_SELF_ISSUED = -1020,      /* server certificate issued by itself */
    CY_E_SUITE = -1100,            /* unknown cipher suite */
    CY_E_NO_SESSION_KEY = -1101,   /* the handshake has not run */
    CY_E_RANGE = -3000,            /* a length out of range, or invalid input */
    CY_E_DIGEST_ID = -3020,        /* unknown digest id */
    CY_E_STATE = -3021             /* not allowed in the context's current state */
};

/* Handshake states; CY_STATE_ESTABLISHED allows the block calls. */
enum {
    CY_STATE_NEW = 0,
    CY_STATE_HELLO_STARTED = 10,
    CY_STATE_HELLO_WRITTEN = 11,
    CY_STATE_SERVER_HELLO = 12,
    CY_STATE_ID_WRITTEN = 13,
    CY_STATE_PASSWORD_ASKED = 14,
    CY_STATE_SESSION_WRITTEN = 15,
    CY_STATE_ESTABLISHED = 100
};

/* Size that the three message builders need; -1000 reports it in outLen. */
#define CY_MIN_MESSAGE_BUFFER 4096

/* Null when memory is exhausted or the library's ciphers are missing (a message on stderr says
 * which). */
CYPHANES_API CyphaneCtx* CY_New_Cyphane_Ctx(void);
/* Wipes the secrets and releases everything the context owns; null is ignored. */
CYPHANES_API void CY_Free_Cyphane_Ctx(CyphaneCtx* ctx);

/* outSize >= 4096 for the three builders; on success out holds a zero-terminated message of
 * outLen bytes (the zero is not sent). */
CYPHANES_API int CYSP_Client_Hello(CyphaneCtx* ctx, char* out, int outSize, int* outLen);
CYPHANES_API int CYSP_Client_Hello_Re(CyphaneCtx* ctx, const char* in, int inLen);
CYPHANES_API int CYSP_Client_ID(CyphaneCtx* ctx, char* out, int outSize, int* outLen, const char* id, int idLen);
/* Returns 1 when the server asks for the password. */
CYPHANES_API int CYSP_Client_ID_Re(CyphaneCtx* ctx, const char* in, int inLen);
CYPHANES_API int CYSP_Client_PWD(CyphaneCtx* ctx, char* out, int outSize, int* outLen, const char* pwd, int pwdLen,
                                 int suite);
CYPHANES_API int CYSP_Client_PWD_Re(CyphaneCtx* ctx, const char* in, int inLen);

CYPHANES_API int CY_Block_Encrypt(CyphaneCtx* ctx, unsigned char* out, int outSize, int* outLen,
                                  const unsigned char* in, int inLen);
CYPHANES_API int CY_Block_Decrypt(CyphaneCtx* ctx, unsigned char* out, int outSize, int* outLen,
                                  const unsigned char* in, int inLen);

/* The trust anchor (one CA certificate, PEM text) that every later server hello is checked
 * against; process-wide, copied. Call it before the first handshake; pem null or pemLen 0 removes
 * it. Returns 0, or -3000 for a negative or oversized length. */
CYPHANES_API int CY_Set_Trust_Anchor(const char* pem, int pemLen);

#ifdef __cplusplus
}
#endif

#endif

// Test helpers: a context handle that frees itself, the trust-anchor setting, and a driver that
// runs the client exports against an in-process responder step by step.
#pragma once

#include "securechannel/CyphaneS.h"
#include "sim/broker/FixtureCertificates.h"
#include "sim/broker/HandshakeResponder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct CtxFree {
    void operator()(CyphaneCtx* c) const { CY_Free_Cyphane_Ctx(c); }
};
using CtxPtr = std::unique_ptr<CyphaneCtx, CtxFree>;

inline CtxPtr NewCtx()
{
    CtxPtr ctx(CY_New_Cyphane_Ctx());
    EXPECT_NE(ctx, nullptr);
    return ctx;
}

inline void TrustOnly(const CertifiedKey& authority)
{
    const std::string pem = authority.CertPem();
    ASSERT_EQ(CY_Set_Trust_Anchor(pem.data(), static_cast<int>(pem.size())), CY_OK);
}

// Where a run stopped: the step (0 Hello .. 5 PWD_Re, 6 when established) and its result.
struct HandshakeOutcome {
    int step;
    int rc;
};

struct Credentials {
    std::string id = "demo    ";
    std::string password = "demo1234";
    int suite = 5;
};

// Runs the six calls against responder until one fails or the context is established.
inline HandshakeOutcome RunHandshake(CyphaneCtx* ctx, HandshakeResponder& responder, const Credentials& cred = {})
{
    char out[5120];
    int outLen = 0;
    auto send = [&](int step) -> std::optional<std::string> {
        auto reply = responder.Answer(std::string(out, static_cast<std::size_t>(outLen)));
        EXPECT_TRUE(reply.has_value()) << "the responder refused the client's message of step " << step;
        return reply;
    };
    int rc = CYSP_Client_Hello(ctx, out, sizeof out, &outLen);
    if (rc != CY_OK)
        return {0, rc};
    auto reply = send(0);
    if (!reply)
        return {0, -1};
    if ((rc = CYSP_Client_Hello_Re(ctx, reply->data(), static_cast<int>(reply->size()))) != CY_OK)
        return {1, rc};
    if ((rc = CYSP_Client_ID(ctx, out, sizeof out, &outLen, cred.id.data(), static_cast<int>(cred.id.size()))) != CY_OK)
        return {2, rc};
    if (!(reply = send(2)))
        return {2, -1};
    if ((rc = CYSP_Client_ID_Re(ctx, reply->data(), static_cast<int>(reply->size()))) != 1)
        return {3, rc};
    if ((rc = CYSP_Client_PWD(ctx, out, sizeof out, &outLen, cred.password.data(),
                              static_cast<int>(cred.password.size()), cred.suite)) != CY_OK)
        return {4, rc};
    if (!(reply = send(4)))
        return {4, -1};
    if ((rc = CYSP_Client_PWD_Re(ctx, reply->data(), static_cast<int>(reply->size()))) != CY_OK)
        return {5, rc};
    return {6, CY_OK};
}

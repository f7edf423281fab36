#pragma once
// What a part of the library needs of the manager window to address its own messages: the window
// (the owner of the part's own requests and the sender of its copy-data) and the caller's message
// base, both of which are only known once the manager has been created and connected.
#include "platform/window/Hwnd.h"

namespace vexa {

class GateLink {
public:
    virtual ovp::Hwnd managerWindow() const = 0;
    virtual int messageBase() const = 0;

protected:
    ~GateLink() = default;
};

}  // namespace vexa

// The relay server as the parts that answer through it see it (the market's among them): pushes
// to the member sessions, the packet hook and the table of answers by kind. RelayServer is the
// one; a part below the relay takes this and needs nothing else of it.
#pragma once

#include <functional>
#include <string>

class RelayHost {
public:
    // Who a push goes to: market events are the user interface's; the engine drops them.
    enum class Audience { Everyone, UserInterfaces };
    using PacketHook = std::function<void(int session, const std::string& text)>;

    // Sends the UTF-8 packet text to every logged-on session of the member (0: every session).
    // Returns how many sessions it went to.
    virtual int Push(int member, const std::string& text, Audience audience = Audience::Everyone) = 0;
    // Sends the UTF-8 packet text to one session; false when it is closed or unknown.
    virtual bool PushTo(int session, const std::string& text) = 0;
    // Called on the session's thread with every packet after the server's own answer (not after
    // a refused logon, nor while silent): the market's subscriptions and answers hook in here.
    // Set it before clients connect.
    virtual void SetPacketHook(PacketHook hook) = 0;
    // Answers of their own for one kind, each added by the file of the part that plays it (the
    // market's charts, the replay, ...), called like the hook in the order added. Returns an id
    // for RemoveKindHandler; add before clients connect. `first` puts it before those added so far.
    virtual int AddKindHandler(int kind, PacketHook handler, bool first = false) = 0;
    virtual void RemoveKindHandler(int id) = 0;
    // The member a session logged on as; 0 before its logon or for an unknown session.
    virtual int MemberOf(int session) const = 0;

protected:
    ~RelayHost() = default;
};

// A window in a process of its own for the cross-process tests and the copy-data benchmark:
//   ipc_peer <title> <class> [registered message name] [--qt]
// It publishes its window and serves it until the exit handshake (0x859) arrives, in its own
// message loop or, with --qt, in a Qt event loop (as the user interface's windows are). Copy-data codes:
//   2027  a piece: kept in a running digest; returns (pieces so far << 32) | digest32 of the piece
//   1     returns the digest of all pieces so far     2  returns the number of bytes so far
//   3     sends the bytes back to the sender with code 4 and returns what the sender returned
//   6     returns the size only (the benchmark's receiver)
// The registered message (when named) is answered by copy-data code 5 to the window in wParam,
// carrying this window's title.
//   ipc_peer --socketpair-qt <fd> <size>
// The copy-data benchmark's baseline for a receiver in a Qt event loop: reads <size> bytes at a
// time from the inherited socket as a socket notifier of the loop reports them, and answers each
// block with its size (8 bytes), until the socket ends; after an answer it looks for the next
// block a bounded while (SocketWait) before it goes back to its loop.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ipc/CrossProcess.h"
#include "platform/ipc/SocketWait.h"
#include "platform/window/Window.h"

using namespace ovp;

namespace {

constexpr UINT kExitHandshake = 0x859;

std::uint64_t Fnv64(std::uint64_t h, const char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ std::uint8_t(p[i])) * 0x100000001b3ull;
    return h;
}

class PeerWindow : public Window {
public:
    UINT registered = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const char* bytes = static_cast<const char*>(cds->lpData);
            switch (cds->dwData) {
            case 2027: {
                digest_ = Fnv64(digest_, bytes, cds->cbData);
                total_ += cds->cbData;
                ++pieces_;
                auto piece = std::uint32_t(Fnv64(0xcbf29ce484222325ull, bytes, cds->cbData));
                return LRESULT((std::uint64_t(pieces_) << 32) | piece);
            }
            case 1:
                return LRESULT(digest_ & 0x7fffffffffffffffull);
            case 2:
                return LRESULT(total_);
            case 3: {
                LRESULT r = 0;
                bool ok = SendCopyData(Hwnd::fromWParam(wParam), handle(), 4, std::string_view(bytes, cds->cbData),
                                       std::chrono::seconds(10), &r);
                return ok ? r : -1;
            }
            case 6:
                return LRESULT(cds->cbData);
            }
            return 0;
        }
        if (msg == kExitHandshake) {
            PostQuitMessage(0);
            return 1;
        }
        if (registered && msg == registered) {
            std::string title = this->title();
            SendCopyData(Hwnd::fromWParam(wParam), handle(), 5, title, std::chrono::seconds(10));
            return 0;
        }
        return Window::WindowProc(msg, wParam, lParam);
    }

private:
    std::uint64_t digest_ = 0xcbf29ce484222325ull;
    std::uint64_t total_ = 0;
    std::uint32_t pieces_ = 0;
};

}  // namespace

int SocketpairInQtLoop(int argc, char** argv)
{
    const int fd = std::atoi(argv[2]);
    const std::size_t size = std::strtoull(argv[3], nullptr, 10);
    QCoreApplication app(argc, argv);
    std::string buffer(size, '\0');
    std::size_t have = 0;
    // After an answer the next block is looked for a bounded while before going back to the loop,
    // under the window core's spin rules, as a window thread in a Qt loop looks for more work.
    std::optional<ipc::SocketWait::Clock::time_point> lingered;
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &app, [&] {
        if (lingered) {
            ipc::SocketWait::Blocked(*lingered);
            lingered.reset();
        }
        for (;;) {
            const ssize_t n = ::recv(fd, buffer.data() + have, size - have, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                readable.setEnabled(false);
                app.quit();
                return;
            }
            if (n < 0)
                return;  // the rest comes with the next notice
            have += std::size_t(n);
            if (have == size) {
                have = 0;
                const std::uint64_t answer = size;
                if (::send(fd, &answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer)) {
                    app.quit();
                    return;
                }
                const auto start = ipc::SocketWait::Clock::now();
                if (!ipc::SocketWait::Spin(fd, POLLIN, start, ipc::SocketWait::Clock::time_point::max())) {
                    lingered = start;
                    return;
                }
            }
        }
    });
    return app.exec();
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--socketpair-qt") == 0)
        return SocketpairInQtLoop(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: ipc_peer <title> <class> [registered message]\n");
        return 2;
    }
    bool qt = false;
    const char* registered = nullptr;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--qt") == 0)
            qt = true;
        else
            registered = argv[i];
    }
    std::unique_ptr<QCoreApplication> app;
    if (qt)
        app = std::make_unique<QCoreApplication>(argc, argv);
    PeerWindow window;
    if (registered)
        window.registered = RegisterWindowMessage(registered);
    if (!window.Create(argv[1], argv[2]) || !PublishWindow(window))
        return 3;
    AllowMessageFromOtherProcesses(kExitHandshake);
    return RunMessageLoop();
}

// A stand-in of logind's Inhibit for the sleep-inhibitor tests, on the bus whose address is its
// first argument: it owns org.freedesktop.login1 and answers Inhibit with one end of a socket pair,
// as logind answers with a pipe end. On stdout: "READY" once the name is owned, one line
// "INHIBIT what|who|why|mode" per call and "RELEASED mode" when the caller closes its end.
// "--refuse-block" refuses block mode, as a policy that allows delay only would.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

namespace {

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Login1 final : public QDBusVirtualObject {
public:
    explicit Login1(bool refuseBlock) : refuseBlock_(refuseBlock) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override
    {
        if (m.member() != QLatin1String("Inhibit") || m.arguments().size() != 4)
            return false;
        QStringList args;
        for (const QVariant& a : m.arguments())
            args << a.toString();
        Say(QStringLiteral("INHIBIT ") + args.join(QLatin1Char('|')));
        const QString mode = args[3];
        if (refuseBlock_ && mode == QLatin1String("block")) {
            connection.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                               QStringLiteral("block inhibitors are not allowed")));
            return true;
        }
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return false;
        connection.send(m.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(sv[0]))));
        ::close(sv[0]);
        auto* n = new QSocketNotifier(sv[1], QSocketNotifier::Read, this);
        QObject::connect(n, &QSocketNotifier::activated, this, [n, fd = sv[1], mode] {
            char c;
            if (::read(fd, &c, 1) > 0)
                return;
            Say(QStringLiteral("RELEASED ") + mode);
            n->setEnabled(false);
            ::close(fd);
        });
        return true;
    }

private:
    bool refuseBlock_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const bool refuseBlock = argc > 2 && std::strcmp(argv[2], "--refuse-block") == 0;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(argv[1]), QStringLiteral("double"));
    if (!bus.isConnected())
        return 3;
    Login1 login1(refuseBlock);
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &login1) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1")))
        return 4;
    Say(QStringLiteral("READY"));
    return app.exec();
}

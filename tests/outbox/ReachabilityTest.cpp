/*
 * Checks isConnected over a table of cases built from this computer's own addresses, a server host
 * and a resolver. A network address counts as connected, but link-local does not. With only
 * loopback, the answer is connected only when the server is localhost, a loopback literal, or a
 * name that resolves to loopback. An empty host or an unresolved name gives not connected.
 */
#include "outbox/Reachability.h"

#include <gtest/gtest.h>

namespace {

TEST(Reachability, ANetworkOrAServerOnThisComputer) {
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    const QHostAddress loopback6(QStringLiteral("::1"));
    const QHostAddress linkLocal(QStringLiteral("fe80::1"));
    const QHostAddress lan(QStringLiteral("192.168.1.5"));
    const auto names = [](const QString& name) -> QList<QHostAddress> {
        if (name == QLatin1String("localhost") || name == QLatin1String("myhost"))
            return {QHostAddress(QStringLiteral("127.0.1.1")), QHostAddress(QStringLiteral("::1"))};
        if (name == QLatin1String("mail.example.org"))
            return {QHostAddress(QStringLiteral("93.184.216.34"))};
        return {};
    };
    const struct {
        const char* name;
        QList<QHostAddress> own;
        const char* host;
        bool connected;
    } cases[] = {
        {"a network address", {loopback, lan}, "mail.example.org", true},
        {"loopback only, a remote server", {loopback, loopback6}, "mail.example.org", false},
        {"loopback only, a name that resolves to loopback", {loopback}, "myhost", true},
        {"loopback only, localhost", {loopback}, "localhost", true},
        {"link-local is no network", {loopback, linkLocal}, "mail.example.org", false},
        {"loopback only, a loopback literal", {loopback}, "127.0.0.1", true},
        {"loopback only, a name that does not resolve", {loopback}, "nowhere.invalid", false},
        {"loopback only, no server", {loopback}, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isConnected(c.own, QLatin1String(c.host), names), c.connected) << c.name;
}

} // namespace

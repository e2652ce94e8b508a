#include "outbox/Reachability.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

bool IsConnected(const QString& smtpHost) {
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && !address.isLinkLocal())
            return true;
    }
    // Without a network only a server on this computer is in reach; its
    // name often resolves to a loopback address ("localhost", or the
    // computer's own name).
    const QString host = smtpHost.trimmed();
    if (host.isEmpty())
        return false;
    const QHostAddress literal(host);
    if (!literal.isNull())
        return literal.isLoopback();
    const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
    return !addresses.isEmpty() &&
           std::all_of(addresses.begin(), addresses.end(),
                       [](const QHostAddress& a) { return a.isLoopback(); });
}

#include "outbox/Reachability.h"

#include <QHostInfo>
#include <QNetworkInterface>

#include <algorithm>

bool isConnected(const QList<QHostAddress>& ownAddresses, const QString& smtpHost,
                 const std::function<QList<QHostAddress>(const QString&)>& resolve) {
    for (const QHostAddress& address : ownAddresses) {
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
    const QList<QHostAddress> addresses = resolve(host);
    return !addresses.isEmpty() &&
           std::all_of(addresses.begin(), addresses.end(),
                       [](const QHostAddress& a) { return a.isLoopback(); });
}

bool isConnected(const QString& smtpHost) {
    return isConnected(QNetworkInterface::allAddresses(), smtpHost,
                       [](const QString& name) { return QHostInfo::fromName(name).addresses(); });
}

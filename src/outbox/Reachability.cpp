#include "outbox/Reachability.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

bool IsConnected(const QString& smtpHost) {
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && !address.isLinkLocal())
            return true;
    }
    const QString host = smtpHost.trimmed();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress literal(host);
    return !literal.isNull() && literal.isLoopback();
}

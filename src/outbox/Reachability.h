#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>

// Whether mail can go out at all: this computer has an address besides
// the loopback one, or the server itself is on this computer (a local
// relay needs no network).
bool isConnected(const QString& smtpHost);

// The same decision from the computer's own addresses and a resolver of
// host names (empty when a name does not resolve).
bool isConnected(const QList<QHostAddress>& ownAddresses, const QString& smtpHost,
                 const std::function<QList<QHostAddress>(const QString&)>& resolve);

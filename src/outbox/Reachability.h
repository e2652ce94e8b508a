#pragma once

#include <QString>

// Whether mail can go out at all: this computer has an address besides
// the loopback one, or the server itself is on this computer (a local
// relay needs no network).
bool IsConnected(const QString& smtpHost);

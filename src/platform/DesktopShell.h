#pragma once

#include <QUrl>

// Hands a file, a web address or a mail link to the desktop, which opens it
// with the user's default program.  Tests pass a recorder instead.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual bool open(const QUrl& target) = 0;
};

class XdgDesktopShell final : public DesktopShell {
public:
    bool open(const QUrl& target) override;
};

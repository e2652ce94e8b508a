#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QStringList>

// The busy flags of the main window.  Hot keys, the Capture button, the
// tray menu and the mailbox windows test them instead of taking locks:
// everything runs on one thread, and these only keep a long operation from
// being started a second time from inside itself.
struct BusyFlags {
    bool Capturing = false;     // a capture runs
    bool Sending = false;       // a message is packed, or a mailbox window sends
    bool StartupPrompt = false; // a start-up question about the data folder is open

    bool captureAllowed() const { return !Sending && !StartupPrompt; }
};

// Which files the program may delete.  Files in RunFiles were made during
// this run and go at exit unless they are also in UserFiles; a file the
// user loaded or saved (UserFiles) is never deleted by the program.
struct SessionFiles {
    QStringList RunFiles;
    QStringList UserFiles;

    void addRunFile(const QString& path) {
        if (!RunFiles.contains(path))
            RunFiles << path;
    }
    void addUserFile(const QString& path) {
        if (!UserFiles.contains(path, Qt::CaseSensitive))
            UserFiles << path;
    }
    bool isUsers(const QString& path) const { return UserFiles.contains(path, Qt::CaseSensitive); }
};

// Sets a flag for the length of a scope, whatever the way out.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag)
        : m_flag(flag) {
        m_flag = true;
    }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

// The hourglass for the length of a scope.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

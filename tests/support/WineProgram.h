#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Runs Windows programs under wine in a prefix of the test's own, so that a
// test neither reads nor leaves anything in a shared ~/.wine, and without a
// display, so nothing can wait on a window.  The prefix's wine server is
// stopped when the runner goes.
class WineProgram {
public:
    WineProgram();
    ~WineProgram();
    WineProgram(const WineProgram&) = delete;
    WineProgram& operator=(const WineProgram&) = delete;

    // Empty when wine can run here, else what is missing.
    static QString missing();

    struct Result {
        int code = -1;  // the program's exit code; -1 when it did not end
        QString errors; // what it wrote to its standard error
    };
    // The first run also makes the prefix, which takes a while on a busy
    // machine: the wait is generous, and no test measures it.
    Result run(const QString& program, const QStringList& arguments, int waitMs = 240000);
    // The same in two steps, on an X display, so that a test can work the
    // program's windows in between.
    void start(const QString& program, const QStringList& arguments, const QString& display);
    Result finish(int waitMs = 240000);

    // The prefix's C: drive.
    QString driveC() const { return m_prefix.filePath(QStringLiteral("drive_c")); }

private:
    QTemporaryDir m_prefix;
    std::unique_ptr<QProcess> m_process;
};

/*
 * Prepares each test process before any Qt or gtest code runs. isolate() makes a private temporary
 * root, points HOME, the XDG folders, the runtime folder and TMPDIR into it, and picks the Qt
 * platform: xcb on the shared X session when its state folder names a display, offscreen
 * otherwise. The TestEnvironment functions report what isolate() chose.
 */
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_root;
QString g_display;

void isolate() {
    // QDir::tempPath is read before TMPDIR is redirected, so the root lies in the system's
    // temporary folder and not inside itself.
    g_root =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pictavo-test-XXXXXX"));
    const QString root = g_root->path();
    const auto folder = [&root](const char* variable, const char* name) {
        const QString path = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(path);
        // Owner-only access (0700), which is what a runtime folder is expected to have.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(path));
    };
    folder("HOME", "home");
    folder("XDG_CONFIG_HOME", "home/.config");
    folder("XDG_DATA_HOME", "home/.local/share");
    folder("XDG_CACHE_HOME", "home/.cache");
    folder("XDG_RUNTIME_DIR", "runtime");
    folder("TMPDIR", "tmp");

    // Tests that need the real X server run in the shared test session.
    const QByteArray state = qgetenv("PICTAVO_XSESSION_STATE");
    QFile file(QFile::decodeName(state) + QStringLiteral("/display"));
    // The state folder is consulted only when its variable is set; a display file that cannot be
    // read falls back to offscreen.
    if (!state.isEmpty() && file.open(QIODevice::ReadOnly)) {
        g_display = QString::fromLatin1(file.readAll().trimmed());
        qputenv("DISPLAY", g_display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

} // namespace

namespace TestEnvironment {

QString root() {
    return g_root ? g_root->path() : QString();
}

QString display() {
    return g_display;
}

QString binaryFolder() {
    return QStringLiteral(PICTAVO_BINARY_DIR);
}

} // namespace TestEnvironment

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, because the platform plugin is chosen from
    // QT_QPA_PLATFORM at that point.
    isolate();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // A test that closes its last window does not make the application quit under the tests that
    // follow.
    QApplication::setQuitOnLastWindowClosed(false);
    const int rc = RUN_ALL_TESTS();
    // Deletes the private root, with whatever the tests left in it, before the process exits.
    g_root.reset();
    return rc;
}

/*
 * Tests AutostartEntry, which keeps a desktop entry in the autostart folder under a config folder.
 * The entry reports whether the desktop would run it, can be written to start a program with
 * "--background", and can be removed. Each test points the entry at a temporary config folder,
 * sets up or reads the file directly, then checks isEnabled, the file's text or the error message.
 * The last test launches the written entry through gio with a stub script that records the
 * arguments it gets.
 */
#include "settings/AutostartEntry.h"

#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes the parent folder from everything before the last slash, then writes. The ASSERT returns
// only from this void helper, so a failed open is reported and the calling test goes on.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing or unreadable file gives an empty array rather than failing, so callers can poll for a
// file that does not exist yet.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AutostartEntry, LivesInTheAutostartFolderOfXdgConfigHome) {
    QTemporaryDir config;
    // The variable is restored straight after filePath(), before the check, so later tests see the
    // environment as it was whatever the result.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString path = AutostartEntry().filePath();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(path, config.path() + QStringLiteral("/autostart/com.kestrova.Pictavo.desktop"));
}

// The switch reads what the desktop would do with the file, including the
// ways a desktop's session settings switch an entry off without deleting it.
TEST(AutostartEntry, IsOnWhenTheDesktopWouldRunTheFile) {
    const struct {
        const char* name;
        const char* contents; // nullptr: no file
        bool enabled;
    } cases[] = {
        {"no file", nullptr, false},
        {"our entry", "[Desktop Entry]\nType=Application\nExec=pictavo --background\n", true},
        {"hidden", "[Desktop Entry]\nExec=pictavo\nHidden=true\n", false},
        {"hidden, spaced", "[Desktop Entry]\nHidden = true \n", false},
        {"switched off by GNOME", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"switched on by GNOME", "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"only an action hidden", "[Desktop Entry]\nExec=p\n\n[Desktop Action a]\nHidden=true\n",
         true},
    };
    // Each case gets its own temporary folder, so no case sees a file left by another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        // The folder given is the config root, and the entry lives in its "autostart" subfolder,
        // as the folder-error test relies on.
        const AutostartEntry entry(config.path());
        if (c.contents)
            write(entry.filePath(), c.contents);
        EXPECT_EQ(entry.isEnabled(), c.enabled);
    }
}

TEST(AutostartEntry, OnReplacesAnEntrySwitchedOffAndOffRemovesIt) {
    QTemporaryDir config;
    const AutostartEntry entry(config.path());
    // Starting from a hidden entry checks that enable rewrites the file rather than leaving
    // Hidden=true in force.
    write(entry.filePath(), "[Desktop Entry]\nExec=old\nHidden=true\n");

    QString why;
    EXPECT_TRUE(entry.enable(QStringLiteral("/usr/bin/pictavo"), &why)) << why.toStdString();
    EXPECT_TRUE(entry.isEnabled());
    // The newlines on both sides make this match a whole Exec line, not a prefix of a longer one.
    EXPECT_TRUE(read(entry.filePath()).contains("\nExec=/usr/bin/pictavo --background\n"));

    EXPECT_TRUE(entry.disable(&why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(entry.filePath()));
    EXPECT_TRUE(entry.disable(&why)) << "nothing left to remove is no failure";
}

TEST(AutostartEntry, AFolderThatCannotBeMadeIsReportedWithItsName) {
    QTemporaryDir config;
    // A plain file named "autostart" stops the folder from being made, so enable must fail and
    // name that path in its message.
    write(config.filePath(QStringLiteral("autostart")), "a file where the folder should be");
    const AutostartEntry entry(config.path());
    QString why;
    EXPECT_FALSE(entry.enable(QStringLiteral("/usr/bin/pictavo"), &why));
    EXPECT_TRUE(why.contains(config.filePath(QStringLiteral("autostart")))) << why.toStdString();
    EXPECT_FALSE(entry.isEnabled());
}

// The written entry, launched the way the desktop launches it, starts the
// program at its path and hands it only "--background", whatever
// characters the path holds.
TEST(AutostartEntry, TheDesktopStartsTheProgramAtAnyPathWithBackgroundAlone) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // Spaces, shell metacharacters, quotes, backslashes, an equals sign and a tab each test how
    // the Exec line quotes the program path.
    const char* const folders[] = {
        "plain",
        "with spaces",
        "shell $(touch x) `y` ; & | > < * ? # ~",
        "quotes \"double\" 'single'",
        "back\\slash and \\\\ two",
        "equals=sign and tab\there",
    };
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        QTemporaryDir root;
        const QString program =
            root.filePath(QString::fromUtf8(folder) + QStringLiteral("/pictavo"));
        const QString record = root.filePath(QStringLiteral("arguments"));
        // The stub prints $0 and then each argument on its own line into the record file, whose
        // path %1 fills in.
        write(program, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1'\n")
                           .arg(record)
                           .toUtf8());
        // Without owner execute permission the launcher could not run the stub.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const AutostartEntry entry(root.filePath(QStringLiteral("config")));
        ASSERT_TRUE(entry.enable(program));

        if (!validator.isEmpty()) {
            QProcess validate;
            validate.start(validator, {entry.filePath()});
            ASSERT_TRUE(validate.waitForFinished());
            EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
        }
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), entry.filePath()});
        ASSERT_TRUE(launch.waitForFinished());
        EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
        // gio can return before the program has written its record, so this polls until the last
        // line appears.
        ASSERT_TRUE(waitUntil([&] { return read(record).endsWith("--background\n"); },
                              "the program started"));
        // An exact match proves $0 is the unaltered path and "--background" is the only argument.
        EXPECT_EQ(QString::fromUtf8(read(record)), program + QStringLiteral("\n--background\n"));
    }
}

} // namespace

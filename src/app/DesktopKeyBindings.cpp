/*
 * Builds the texts shown where the desktop, not the program, owns the hot keys or cannot give a
 * capture what it needs. bindings() pairs each capture hot key of the preferences with the command
 * line that runs that capture, and program() picks how that command names this executable.
 * commandLines() turns the pairs into lines to copy, and pageText() puts them under explanation().
 * The other functions return fixed messages for the tray, the desktop's list of program keys and
 * failed captures; no function keeps any state.
 */
#include "app/DesktopKeyBindings.h"

#include "settings/Preferences.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

// The window hot key runs "capture region", not a window capture, and the desktop key comes first.
// With program "pictavo" and HotKeyFullScreen "Ctrl+F2", for example, the first binding is
// {"Ctrl+F2", "pictavo capture desktop", "the desktop"}.
QList<DesktopKeyBindings::Binding> DesktopKeyBindings::bindings(const Preferences& prefs,
                                                                const QString& program) {
    const QString capture = program + QStringLiteral(" capture ");
    return {{prefs.HotKeyFullScreen, capture + QStringLiteral("desktop"),
             QStringLiteral("the desktop")},
            {prefs.HotKey, capture + QStringLiteral("region"),
             QStringLiteral("a window (as a region)")}};
}

// The bare name is used only when the PATH lookup resolves, after following links, to the same
// file as the running binary. So a different "pictavo" earlier on PATH is not the one bound.
// Otherwise the full path is used, and the bare name only when Qt reports no application path.
QString DesktopKeyBindings::program() {
    const QString self = QCoreApplication::applicationFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pictavo"));
    if (!onPath.isEmpty() &&
        QFileInfo(onPath).canonicalFilePath() == QFileInfo(self).canonicalFilePath())
        return QStringLiteral("pictavo");
    return self.isEmpty() ? QStringLiteral("pictavo") : self;
}

// A binding without keys gives its command alone. Keys "Ctrl+F2" with command "pictavo capture
// desktop" give "Ctrl+F2: pictavo capture desktop". Lines are joined by '\n' with none at the end,
// and an empty list gives an empty string.
QString DesktopKeyBindings::commandLines(const QList<Binding>& bindings) {
    QStringList lines;
    for (const Binding& b : bindings)
        lines << (b.keys.isEmpty() ? b.command : b.keys + QStringLiteral(": ") + b.command);
    return lines.join(QLatin1Char('\n'));
}

QString DesktopKeyBindings::explanation() {
    return QStringLiteral(
        "This desktop does not let programs take hot keys for themselves, so Pictavo's hot "
        "keys do nothing here.\n\n"
        "Add them in the desktop's keyboard settings (in sway: a bindsym ... exec line), each "
        "running the command shown next to it:");
}

// program() is resolved again on every call, so the page shows the executable and keys in force at
// that moment.
QString DesktopKeyBindings::pageText(const Preferences& prefs) {
    return explanation() + QStringLiteral("\n\n") + commandLines(bindings(prefs, program()));
}

// An id outside 1 to 3 gets a generic label with its number; for example, 7 gives "Pictavo hot key
// 7".
QString DesktopKeyBindings::describe(int id) {
    switch (id) {
    case 1:
        return QStringLiteral("Capture the foreground window");
    case 2:
        return QStringLiteral("Capture the desktop");
    case 3:
        return QStringLiteral("Capture the Chromium page");
    default:
        return QStringLiteral("Pictavo hot key %1").arg(id);
    }
}

QString DesktopKeyBindings::trayHint() {
    return QStringLiteral("Hot keys: set them in the desktop's keyboard settings (see "
                          "Preferences)");
}

QString DesktopKeyBindings::windowNeedsRegion() {
    return QStringLiteral("Window capture needs a region on this desktop.\r\r"
                          "Wayland tells no program where the other windows are: drag out "
                          "the window's area on the picture of the desktop that opens now.");
}

QString DesktopKeyBindings::browserNeedsDebuggingPort() {
    return QStringLiteral(
        "A browser page cannot be captured by scrolling on this desktop: Wayland lets no "
        "program scroll another one or tell which window is Chromium's.\r\r"
        "Capture the visible part as a region instead, or use Chromium's own "
        "\"Capture full size screenshot\" (DevTools, Ctrl+Shift+P) and open the picture here. "
        "Chromium must run with a debugging port (chromium --remote-debugging-port=9222) for "
        "any other program to reach its pages.");
}

// `why` is put in unchanged after the first line break; only %1 is replaced.
QString DesktopKeyBindings::screenUnreadable(const QString& why) {
    return QStringLiteral("The screen could not be captured:\r%1\r\r"
                          "On Wayland, Pictavo takes pictures of the screen through the desktop's "
                          "screenshot portal (xdg-desktop-portal with the backend of this "
                          "desktop) or, on sway and other wlroots desktops, with grim: install "
                          "one of them.")
        .arg(why);
}

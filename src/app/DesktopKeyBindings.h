#pragma once

#include <QList>
#include <QString>

struct Preferences;

// What the user is told where the desktop keeps the hot keys itself (a
// Wayland desktop without the GlobalShortcuts portal) or cannot give a
// capture what it needs: the key bindings to set up, with the exact
// commands they run, and the plain reasons.
class DesktopKeyBindings {
public:
    struct Binding {
        QString keys;    // the chosen combination, e.g. "Ctrl+F2"; may be empty
        QString command; // e.g. "pictavo capture desktop"
        QString what;    // e.g. "the desktop"
    };

    // The bindings for the capture hot keys of `prefs`; `program` is how
    // the desktop starts us (see program()).  The window key captures a
    // region: this desktop names no window.
    static QList<Binding> bindings(const Preferences& prefs, const QString& program);
    // "pictavo" when that name on PATH is this very program, else its
    // full path.
    static QString program();

    // The lines to copy: one "keys: command" a binding.
    static QString commandLines(const QList<Binding>& bindings);
    // The notice of the first start and the preferences' hot-key page.
    static QString explanation();
    // The explanation with the bindings of `prefs`, for the preferences.
    static QString pageText(const Preferences& prefs);

    // What hot key `id` of the capture commands does (1 window, 2 desktop,
    // 3 browser page), for the desktop's list of program keys.
    static QString describe(int id);
    static QString trayHint();
    static QString windowNeedsRegion();
    static QString browserNeedsDebuggingPort();
    static QString screenUnreadable(const QString& why);
};

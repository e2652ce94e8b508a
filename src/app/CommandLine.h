#pragma once

#include "app/CaptureRequest.h"

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.  Read before any
// application object exists, so that --help, --version and mistakes need
// no display.
struct CommandLine {
    enum class Action {
        Run,     // start (or hand the files to the running copy)
        Help,    // usage on stdout, exit 0
        Version, // version on stdout, exit 0
        Convert, // the old --convert, arguments left for it
        Capture, // one capture, then as CaptureRequest says
        Invalid, // `error` and the usage on stderr, exit 2
    };

    Action action = Action::Run;
    // Into the tray without the main window or the splash (autostart and
    // D-Bus activation).
    bool background = false;
    // Files to open, absolute: the running copy has another working folder.
    QStringList files;
    CaptureRequest capture;
    QString error;

    // arguments: without the program name.  workingFolder resolves
    // relative file names.
    static CommandLine parse(const QStringList& arguments, const QString& workingFolder);
    static QString usage();
    static QString version();
};

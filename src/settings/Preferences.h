#pragma once

#include "common/Colour.h"
#include "document/CommentLook.h"
#include "settings/ArchiveFormat.h"

#include <QString>
#include <QtGlobal>

// The live preferences of the whole run.  Loaded from the settings store at
// start-up, edited by the preferences dialog, read everywhere else, and
// written back at exit.  Member names are the stored value names, except
// for the look of comments.
struct Preferences {
    QString PVFolder;          // documents saved at shutdown; trailing separator
    QString DefaultSaveFolder; // last folder of "Save image as" and "Save All"

    // Look of new comments, stored under the value names LineColor,
    // FontColor, FontBackgroundColor, FontName, FontSize, PenWidth (the
    // position in the list "1".."10"), CommentBevel (0 "Outer", 1 "Inner"),
    // CommentShadow (0 "Enabled", 1 "Disabled"), TitleFontColor,
    // TitleFontName, TitleFontSize and TitleColor.
    CommentLook look;

    // Capture hot keys, in their text form ("Ctrl+F1").
    QString HotKey = QStringLiteral("Ctrl+F1");
    QString HotKeyFullScreen = QStringLiteral("Ctrl+F2");
    QString HotKeyIE = QStringLiteral("Ctrl+F3");

    bool SelectScreenSize = false;
    bool SelectWindow = false;
    bool IncludeMousePointer = false;
    bool StartMinimized = true;
    bool AutoSizeAdjust = true;
    bool MoveToSentItems = true;
    bool AddNewContactsToPVAB = true;
    bool UseDefaultEmailClient = true;

    int JpegQuality = 80; // stored as "JPEG compression quality"
    ArchiveFormat Format = ArchiveFormat::Zip;
    int DateFormat = 0;
    int DateSeparator = 0;
    // Each new capture is also put on the clipboard, as Copy would.
    bool CopyCaptureToClipboard = false;

    bool operator==(const Preferences&) const = default;
};

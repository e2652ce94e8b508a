#pragma once

#include "common/Colour.h"
#include "settings/ArchiveFormat.h"

#include <QString>
#include <QtGlobal>

// The live preferences of the whole run.  Loaded from the settings store at
// start-up, edited by the preferences dialog, read everywhere else, and
// written back at exit.  Member names are the stored value names.
struct Preferences {
    QString PVFolder;          // documents saved at shutdown; trailing separator
    QString DefaultSaveFolder; // last folder of "Save image as" and "Save All"

    // Look of new comments.
    Colour LineColor = 0x000000;
    Colour FontColor = 0x000000;
    Colour FontBackgroundColor = 0xFFFFFF;
    QString FontName;
    int FontSize = 10;
    int PenWidth = 0;      // position in the list "1".."10"; the width is PenWidth + 1
    int CommentBevel = 0;  // 0 "Outer", 1 "Inner"
    int CommentShadow = 0; // 0 "Enabled", 1 "Disabled"
    Colour TitleFontColor = 0x000000;
    QString TitleFontName;
    int TitleFontSize = 10;
    Colour TitleColor = 0x83FFFF;

    // Capture hot keys, in their text form ("Ctrl+F1").
    QString HotKey = QStringLiteral("Ctrl+F1");
    QString HotKeyFullScreen = QStringLiteral("Ctrl+F2");
    QString HotKeyIE = QStringLiteral("Ctrl+F3");

    bool SelectScreenSize = false;
    bool SelectWindow = false;
    bool StartMinimized = true;
    bool AutoSizeAdjust = true;
    bool MoveToSentItems = true;
    bool AddNewContactsToPVAB = true;
    bool UseDefaultEmailClient = true;

    int JpegQuality = 80; // stored as "JPEG compression quality"
    ArchiveFormat Format = ArchiveFormat::Zip;
    int DateFormat = 0;
    int DateSeparator = 0;

    int penWidthPixels() const { return PenWidth + 1; }
    bool operator==(const Preferences&) const = default;
};

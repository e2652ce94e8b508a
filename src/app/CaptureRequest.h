#pragma once

#include <QRect>
#include <QString>
#include <QVariantMap>

#include <optional>

// A capture asked for from outside the window: the command line, a later
// start of the program or D-Bus.  It travels between processes as a map,
// so every field has a plain name there.
struct CaptureRequest {
    enum class Kind { Desktop, Window, Region, Page, LastRegion };
    // What became of it; the values are the command line's exit codes.
    enum class Outcome { Captured = 0, Cancelled = 1, Usage = 2, Failed = 3 };

    Kind kind = Kind::Desktop;
    int delaySeconds = 0;
    QString output;         // written by its extension; empty: no file
    bool clipboard = false; // the picture onto the clipboard as well
    bool edit = true;       // opens as a tab in the main window

    // "desktop", "window", "region", "page", "last-region".
    static std::optional<Kind> kindNamed(const QString& name);
    static QString nameOf(Kind kind);
    // The output extensions we write, lower case, without the dot.
    static QStringList outputFormats();
    static bool outputFormatKnown(const QString& path);

    QVariantMap toMap() const;
    // Reads what toMap() wrote, or D-Bus options ("delay", "output",
    // "clipboard", "edit"); std::nullopt and *why for a value of a wrong
    // type or out of range.  Unknown names are refused too, so a typo does
    // not silently capture something else.
    static std::optional<CaptureRequest> fromMap(const QString& kind, const QVariantMap& options,
                                                 QString* why);

    // The longest delay accepted: an hour is already more than anyone waits.
    static constexpr int MaxDelaySeconds = 3600;
};

// The answer to a request.
struct CaptureResult {
    CaptureRequest::Outcome outcome = CaptureRequest::Outcome::Failed;
    QString message; // the reason of a failure, or where the picture went

    QVariantMap toMap() const;
    static CaptureResult fromMap(const QVariantMap& map);
};

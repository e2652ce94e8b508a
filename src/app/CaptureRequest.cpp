/*
 * Converts capture requests between their outside forms: kind names looked up in one shared table,
 * and a map of named options for transport. fromMap checks each option's type and range and stops
 * at the first bad or unknown key, writing its reason. CaptureResult travels as an integer outcome
 * plus a message, and an unreadable or out-of-range outcome reads back as Failed.
 */
#include "app/CaptureRequest.h"

#include <QFileInfo>

namespace {

// This one table serves both kindNamed and nameOf. A kind that is in the enum but not listed here
// can never be named or requested.
const struct {
    CaptureRequest::Kind kind;
    const char* name;
} KindNames[] = {{CaptureRequest::Kind::Desktop, "desktop"},
                 {CaptureRequest::Kind::Window, "window"},
                 {CaptureRequest::Kind::Region, "region"},
                 {CaptureRequest::Kind::Page, "page"},
                 {CaptureRequest::Kind::LastRegion, "last-region"}};

const char* const KeyDelay = "delay";
const char* const KeyOutput = "output";
const char* const KeyClipboard = "clipboard";
const char* const KeyEdit = "edit";

} // namespace

std::optional<CaptureRequest::Kind> CaptureRequest::kindNamed(const QString& name) {
    for (const auto& k : KindNames) {
        if (name == QLatin1String(k.name))
            return k.kind;
    }
    return std::nullopt;
}

QString CaptureRequest::nameOf(Kind kind) {
    for (const auto& k : KindNames) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    return QString();
}

QStringList CaptureRequest::outputFormats() {
    return {QStringLiteral("pv"), QStringLiteral("png"), QStringLiteral("jpg"),
            QStringLiteral("bmp")};
}

// Only the text after the last dot counts, and case is ignored. So "/tmp/a.PNG" passes, while
// "/tmp/a.tar.gz" and a name without a dot fail.
bool CaptureRequest::outputFormatKnown(const QString& path) {
    return outputFormats().contains(QFileInfo(path).suffix().toLower());
}

QVariantMap CaptureRequest::toMap() const {
    return {{QLatin1String(KeyDelay), delaySeconds},
            {QLatin1String(KeyOutput), output},
            {QLatin1String(KeyClipboard), clipboard},
            {QLatin1String(KeyEdit), edit}};
}

std::optional<CaptureRequest> CaptureRequest::fromMap(const QString& kind,
                                                      const QVariantMap& options, QString* why) {
    const auto fail = [why](const QString& reason) -> std::optional<CaptureRequest> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Starts from the defaults, so any option absent from the map keeps its default; edit, for
    // example, stays true.
    CaptureRequest request;
    const std::optional<Kind> named = kindNamed(kind);
    if (!named)
        return fail(QStringLiteral("unknown capture kind \"%1\"").arg(kind));
    request.kind = *named;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        const QString& key = it.key();
        // D-Bus hands variants over as they came; a bool or an int sent as
        // a string by a shell script is refused rather than guessed at.
        const QMetaType type = it.value().metaType();
        if (key == QLatin1String(KeyDelay)) {
            bool ok = false;
            const int delay = it.value().toInt(&ok);
            // toInt alone would accept the string "5" and a bool. Checking the meta type as well
            // lets only numeric variants through, and then -1 or 3601 still fail the range check.
            if (!ok || type.id() == QMetaType::QString || type.id() == QMetaType::Bool ||
                delay < 0 || delay > MaxDelaySeconds)
                return fail(QStringLiteral("delay must be 0 to %1 seconds").arg(MaxDelaySeconds));
            request.delaySeconds = delay;
        } else if (key == QLatin1String(KeyOutput)) {
            if (type.id() != QMetaType::QString)
                return fail(QStringLiteral("output must be a file name"));
            // An empty string is allowed and means no file, so it skips both path checks below.
            request.output = it.value().toString();
            // Another process's working folder means nothing here.
            if (!request.output.isEmpty() && QFileInfo(request.output).isRelative())
                return fail(QStringLiteral("output must be an absolute path"));
            if (!request.output.isEmpty() && !outputFormatKnown(request.output))
                return fail(QStringLiteral("output must end in .%1")
                                .arg(outputFormats().join(QStringLiteral(", ."))));
        } else if (key == QLatin1String(KeyClipboard) || key == QLatin1String(KeyEdit)) {
            // Both flags share this branch and accept only a real bool; the ternary below picks
            // which member gets the value.
            if (type.id() != QMetaType::Bool)
                return fail(QStringLiteral("%1 must be true or false").arg(key));
            (key == QLatin1String(KeyEdit) ? request.edit : request.clipboard) =
                it.value().toBool();
        } else {
            // The loop returns at the first problem, so only one reason is reported even when
            // several keys are wrong.
            return fail(QStringLiteral("unknown option \"%1\"").arg(key));
        }
    }
    return request;
}

QVariantMap CaptureResult::toMap() const {
    return {{QStringLiteral("outcome"), int(outcome)}, {QStringLiteral("message"), message}};
}

CaptureResult CaptureResult::fromMap(const QVariantMap& map) {
    CaptureResult result;
    bool ok = false;
    const int code = map.value(QStringLiteral("outcome")).toInt(&ok);
    // Codes 0 to 3 are exactly the four Outcome values. Anything else, including a missing entry
    // or a non-numeric string, becomes Failed.
    result.outcome = ok && code >= 0 && code <= 3 ? CaptureRequest::Outcome(code)
                                                  : CaptureRequest::Outcome::Failed;
    result.message = map.value(QStringLiteral("message")).toString();
    return result;
}

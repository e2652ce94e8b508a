/*
 * Gives the optional Prompter methods default answers, each falling back on a required one, and
 * supplies the line-break conversion the dialogs use.
 */
#include "common/Prompter.h"

QString messageText(const QString& text) {
    QString shown = text;
    // The pair is replaced first, so "a\r\nb\rc" gives "a\nb\nc" rather than two breaks for
    // "\r\n".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void Prompter::errorWithDetails(const QString& text, const QString&) {
    error(text);
}

bool Prompter::okCancel(Icon, const QString& text) {
    return confirm(text, Buttons::YesNo) == Answer::Yes;
}

std::optional<int> Prompter::choose(const QString&, const QString&, const QStringList&) {
    return std::nullopt;
}

void Prompter::report(const QString&, const QString& text) {
    information(text);
}

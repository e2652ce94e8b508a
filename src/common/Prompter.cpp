#include "common/Prompter.h"

QString messageText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

bool Prompter::okCancel(Icon, const QString& text) {
    return confirm(text, Buttons::YesNo) == Answer::Yes;
}

void Prompter::report(const QString&, const QString& text) {
    information(text);
}

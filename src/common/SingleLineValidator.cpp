/*
 * Applies the single-line rule in one pass over the text: it drops breaks and control characters
 * and writes a separator before the next kept character. validate() rewrites the edit's text with
 * the result and always accepts it.
 */
#include "common/SingleLineValidator.h"

namespace {

// CR, LF, vertical tab, form feed, NEL and the Unicode line and paragraph separators all count as
// breaks.
bool isBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == '\r' || u == '\n' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 ||
           u == 0x2029;
}

} // namespace

SingleLineValidator::SingleLineValidator(Breaks breaks, QObject* parent)
    : QValidator(parent)
    , m_breaks(breaks) {}

QValidator::State SingleLineValidator::validate(QString& input, int& pos) const {
    const QString before = input;
    input = oneLine(input, m_breaks);
    // The cursor keeps its distance from the end, which is where a paste
    // leaves it.
    if (input != before)
        pos = qBound(0, int(input.size() - (before.size() - pos)), int(input.size()));
    return Acceptable;
}

QString SingleLineValidator::oneLine(const QString& text, Breaks breaks) {
    QString out;
    out.reserve(text.size());
    // A flag, not a count, so a run of breaks gives one separator. Breaks before the first kept
    // character or after the last give none, and a dropped control character does not end a run.
    bool pendingBreak = false;
    for (const QChar c : text) {
        if (isBreak(c)) {
            pendingBreak = true;
            continue;
        }
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            continue;
        if (c.unicode() == 0x7F)
            continue;
        if (pendingBreak && !out.isEmpty()) {
            if (breaks == Breaks::Blank)
                out += QLatin1Char(' ');
            else if (!out.endsWith(QLatin1Char(',')) && !out.endsWith(QLatin1Char(';')))
                out += QStringLiteral(", ");
            else
                out += QLatin1Char(' ');
        }
        pendingBreak = false;
        out += c == QLatin1Char('\t') ? QChar(QLatin1Char(' ')) : c;
    }
    return out;
}

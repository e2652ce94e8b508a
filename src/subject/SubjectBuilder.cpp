/*
 * Keeps the chosen project names and the date choice, and rebuilds the subject text from them in
 * compose. The setters that change the chosen names, the format or the separator call compose.
 * clearSelected and setSelected do not, so the subject stays as it was until a later compose or
 * setSubject.
 */
#include "subject/SubjectBuilder.h"

SubjectBuilder::SubjectBuilder(QLocale locale, std::function<QDateTime()> now)
    : m_locale(std::move(locale))
    , m_now(std::move(now)) {
    // Composing here gives a subject from the start.
    compose();
}

bool SubjectBuilder::select(const QString& name) {
    if (m_selected.contains(name))
        return false;
    m_selected << name;
    compose();
    return true;
}

void SubjectBuilder::deselect(int index) {
    if (index < 0 || index >= m_selected.size())
        return;
    m_selected.removeAt(index);
    compose();
}

void SubjectBuilder::clearSelected() {
    m_selected.clear();
}

void SubjectBuilder::setSelected(const QStringList& names) {
    m_selected = names;
}

void SubjectBuilder::projectRenamed(const QString& from, const QString& to) {
    const qsizetype at = m_selected.indexOf(from);
    if (at >= 0) {
        if (to.isEmpty())
            m_selected.removeAt(at);
        else
            m_selected[at] = to;
    }
    compose();
}

void SubjectBuilder::setFormatIndex(int index) {
    // For example, 49 and -1 both become 0, "No Date".
    m_format = index >= 0 && index < DateFormats::Count ? index : 0;
    compose();
}

void SubjectBuilder::setSeparatorIndex(int index) {
    m_separator = index >= 0 && index < DateFormats::SeparatorCount ? index : 0;
    // The formats get the separator before compose, so the date in the subject already uses it.
    m_formats.applySeparator(m_separator);
    compose();
}

QString SubjectBuilder::dateSample() const {
    return m_formats.sample(m_format, m_now(), m_locale);
}

void SubjectBuilder::compose() {
    QString subject = m_selected.join(QStringLiteral(" + "));
    const QString date = dateSample();
    // With "Alpha" and "Beta" chosen and a date format, the subject becomes "Alpha + Beta [date]";
    // with "No Date" it is just "Alpha + Beta".
    if (m_format > 0 && !date.isEmpty())
        subject += QStringLiteral(" [") + date + QLatin1Char(']');
    // Not cut to the field's length: that limits typing only, and a long
    // subject is cut where it is used.
    m_subject = subject;
}

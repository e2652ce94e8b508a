#pragma once

#include "subject/DateFormats.h"
#include "subject/Projects.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <functional>

// What the subject builder holds: the projects, the ones chosen for the
// subject in order, the date format and separator, and the subject made of
// them ("Alpha + Beta [05.03.2004]").  Every change that affects the subject
// composes it again, replacing what the user may have typed into it.
class SubjectBuilder {
public:
    // What the subject field takes by typing.
    static constexpr int MaxSubjectLength = 160;

    explicit SubjectBuilder(QLocale locale = QLocale(),
                            std::function<QDateTime()> now = &QDateTime::currentDateTime);

    ProjectList& projects() { return m_projects; }
    const ProjectList& projects() const { return m_projects; }
    const DateFormats& formats() const { return m_formats; }

    const QStringList& selected() const { return m_selected; }
    // Appends a project name unless it is chosen already; true when added.
    bool select(const QString& name);
    // Removes the chosen entry at `index`.
    void deselect(int index);
    void clearSelected();
    void setSelected(const QStringList& names);

    // A project was renamed or deleted: its first entry among the chosen
    // follows (renamed, or removed when `to` is empty).
    void projectRenamed(const QString& from, const QString& to);

    int formatIndex() const { return m_format; }
    int separatorIndex() const { return m_separator; }
    // Out-of-range indexes (a hand-edited setting) become 0.
    void setFormatIndex(int index);
    // Rewrites the formats with the separator, then composes.
    void setSeparatorIndex(int index);

    // The date now in the chosen format; empty for "No Date".
    QString dateSample() const;
    // The subject as last composed or typed.
    const QString& subject() const { return m_subject; }
    void setSubject(const QString& typed) { m_subject = typed; }
    // The chosen names joined by " + ", then " [date]" when there is a
    // date: with no project the subject begins with the blank.
    void compose();

private:
    QLocale m_locale;
    std::function<QDateTime()> m_now;
    ProjectList m_projects;
    DateFormats m_formats;
    QStringList m_selected;
    int m_format = 0;
    int m_separator = 0;
    QString m_subject;
};

/*
 * Keeps the project list sorted and free of repeated exact names, and moves it to and from
 * settings under numbered keys. add and replace find the slot with insertionPoint, which walks the
 * list in order using before, while indexOf keeps names unique by exact text. load rebuilds the
 * list through add, so stored entries are sorted again and repeats are dropped.
 */
#include "subject/Projects.h"

#include <QSettings>

namespace {

const QString CountName = QStringLiteral("ProjectsNo");
QString nameKey(int k) {
    return QStringLiteral("ProjectName%1").arg(k);
}
QString descriptionKey(int k) {
    return QStringLiteral("ProjectDesc%1").arg(k);
}

// Orders ignoring case first and breaks ties by exact text, so "Alpha" comes before "alpha"
// because 'A' sorts below 'a'.
bool before(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

int ProjectList::indexOf(const QString& name) const {
    for (int i = 0; i < count(); ++i) {
        if (m_projects[i].name == name)
            return i;
    }
    return -1;
}

int ProjectList::insertionPoint(const QString& name) const {
    int i = 0;
    // Stops at the first entry the name sorts before: inserting "Alpha" into ["alpha", "Beta"]
    // gives 0.
    while (i < count() && !before(name, m_projects[i].name))
        ++i;
    return i;
}

int ProjectList::add(const Project& project) {
    if (indexOf(project.name) >= 0)
        return -1;
    const int at = insertionPoint(project.name);
    m_projects.insert(at, project);
    return at;
}

int ProjectList::replace(int index, const Project& project) {
    if (index < 0 || index >= count())
        return -1;
    // A project may keep its own name: the clash test skips the entry being replaced.
    const int other = indexOf(project.name);
    if (other >= 0 && other != index)
        return -1;
    // Removing first keeps insertionPoint from seeing the old entry, so the returned index is the
    // slot in the list without it.
    m_projects.removeAt(index);
    const int at = insertionPoint(project.name);
    m_projects.insert(at, project);
    return at;
}

void ProjectList::remove(int index) {
    if (index >= 0 && index < count())
        m_projects.removeAt(index);
}

int ProjectList::search(const QString& text) const {
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (m_projects[i].name.startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

void ProjectList::load(const QSettings& settings) {
    bool ok = false;
    const int stored = settings.value(CountName).toString().trimmed().toInt(&ok);
    if (!ok || stored <= 0)
        return;
    m_projects.clear();
    // A count from a damaged file can be in the billions: past the number
    // of stored values only nameless projects follow, and those are one.
    const int last = int(qMin<qint64>(stored, settings.allKeys().size() + 1));
    for (int k = 1; k <= last; ++k) {
        Project p;
        p.name = settings.value(nameKey(k)).toString();
        p.description = settings.value(descriptionKey(k)).toString();
        // Stored by hand or by an older release: a repeated name is kept
        // once, as the list never holds two of one name.
        add(p);
    }
}

void ProjectList::save(QSettings& settings) const {
    settings.setValue(CountName, count());
    for (int k = 1; k <= count(); ++k) {
        settings.setValue(nameKey(k), m_projects[k - 1].name);
        settings.setValue(descriptionKey(k), m_projects[k - 1].description);
    }
}

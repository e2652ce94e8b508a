#pragma once

#include <QList>
#include <QString>

class QSettings;

struct Project {
    QString name;
    QString description;
    bool operator==(const Project&) const = default;
};

// The user's projects, kept sorted by name (ignoring case, then by exact
// text so the order is the same on every run) and unique by exact name:
// "alpha" and "Alpha" are two projects.
class ProjectList {
public:
    static constexpr int MaxLength = 80;

    int count() const { return int(m_projects.size()); }
    const Project& at(int index) const { return m_projects.at(index); }
    const QList<Project>& projects() const { return m_projects; }

    // The index of the project named exactly `name`, or -1.
    int indexOf(const QString& name) const;
    // Adds in sorted place and returns the index; -1 (nothing added) when
    // the name is taken.
    int add(const Project& project);
    // Replaces project `index` (by name and description) and returns its
    // new index; -1 (nothing changed) when another project has the name.
    int replace(int index, const Project& project);
    void remove(int index);
    // The first project in list order whose name begins with `text`,
    // ignoring case; -1 when none or `text` is empty.
    int search(const QString& text) const;

    // "ProjectsNo", then "ProjectName"k and "ProjectDesc"k for k from 1.
    // Reading keeps the list as it is when no project is stored; values
    // past the count are neither read nor removed.
    void load(const QSettings& settings);
    void save(QSettings& settings) const;

private:
    int insertionPoint(const QString& name) const;
    QList<Project> m_projects;
};

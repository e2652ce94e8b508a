#pragma once

#include <QString>

// What keeps a data folder's database from opening, found without writing
// a byte to the file: start-up names the cause instead of a guess, and
// maintenance leaves alone a file it could only harm.
class DatabaseCheck {
public:
    enum class Problem {
        None,
        FileMissing,
        NoPermission,
        NotADatabase,
        Locked,
        Newer, // written by a later release of this program
        MissingTables,
        Damaged, // the engine's own cause; repair may help
    };

    static DatabaseCheck of(const QString& folder);

    Problem problem() const { return m_problem; }
    bool ok() const { return m_problem == Problem::None; }
    QString path() const { return m_path; }
    // The cause alone: "the file is not a database".
    QString cause() const { return m_cause; }
    // For the user: Unable to open the database "<path>": <cause>.
    QString text() const;
    // Repair, compact and empty refuse such a file with its cause: a newer
    // program's tables are not ours to rebuild, and the others cannot even
    // be read.
    bool refusesMaintenance() const;
    // Start-up asks for another folder rather than open or repair it.
    bool stopsStartup() const;

private:
    DatabaseCheck(Problem problem, QString path, QString cause);

    Problem m_problem = Problem::None;
    QString m_path;
    QString m_cause;
};

/*
 * Finds out why a data folder's database cannot be used, without opening it for writing. The
 * checks run from cheapest to dearest: the folder name, then stat and access on the file and its
 * folder, then a read-only connection that reads the schema version and looks up every schema
 * table. The first failing check decides the Problem and a readable cause. refusesMaintenance and
 * stopsStartup turn that Problem into the decisions of maintenance and start-up.
 */
#include "store/DatabaseCheck.h"

#include "store/MessageStore.h"
#include "store/Schema.h"
#include "store/Sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Problem = DatabaseCheck::Problem;

// The engine's answer to the first read, by its primary code.
Problem problemOf(int rc) {
    // Only the low byte is the primary code, so an extended code such as SQLITE_BUSY_SNAPSHOT is
    // filed like SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return Problem::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Problem::Locked;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Problem::NoPermission;
    // Any other code, SQLITE_CORRUPT and SQLITE_IOERR included, counts as damage that repair may
    // mend.
    default:
        return Problem::Damaged;
    }
}

// A statement's step, with the cause of a failed preparation (the schema
// is read then, so a file that is no database fails there).
int stepOf(SqliteStatement& st, sqlite3* db) {
    return st.isValid() ? st.step() : sqlite3_errcode(db);
}

QString causeOf(Problem problem, sqlite3* db) {
    switch (problem) {
    case Problem::NotADatabase:
        return QStringLiteral("the file is not a database");
    case Problem::Locked:
        return QStringLiteral("the database is locked by another program");
    case Problem::NoPermission:
        return QStringLiteral("no permission to read and write the file");
    // Damaged and None fall back to the engine's own last message on this handle.
    default:
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
}

} // namespace

DatabaseCheck::DatabaseCheck(Problem problem, QString path, QString cause)
    : m_problem(problem)
    , m_path(std::move(path))
    , m_cause(std::move(cause)) {}

DatabaseCheck DatabaseCheck::of(const QString& folder) {
    // An empty folder would name a file in the working folder.
    if (folder.isEmpty())
        return {Problem::FileMissing, QString(), QStringLiteral("no data folder is set")};
    const QString path = MessageStore::databasePath(folder);
    const QByteArray local = QFile::encodeName(path);
    struct stat info;
    // stat fails with EACCES when a folder on the way cannot be searched; every other failure, a
    // missing file or folder included, is reported as a missing file.
    if (stat(local.constData(), &info) != 0) {
        if (errno == EACCES)
            return {Problem::NoPermission, path,
                    QStringLiteral("no permission to open the folder")};
        return {Problem::FileMissing, path, QStringLiteral("the file is missing")};
    }
    // The engine would only say "unable to open database file".  The folder
    // must take the journal files beside the database.
    if (access(local.constData(), R_OK | W_OK) != 0)
        return {Problem::NoPermission, path,
                QStringLiteral("no permission to read and write the file")};
    if (access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) != 0)
        return {Problem::NoPermission, path,
                QStringLiteral("no permission to write in its folder")};

    sqlite3* raw = nullptr;
    // Read-only, so the check writes nothing; NOFOLLOW makes a symbolic link in the path fail the
    // open.
    const int opened = sqlite3_open_v2(local.constData(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Closes the handle on every return, also after a failed open, which can still leave a handle
    // that holds the error message read by causeOf.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, &sqlite3_close_v2);
    if (opened != SQLITE_OK) {
        const Problem problem = problemOf(opened);
        return {problem, path, causeOf(problem, raw)};
    }
    // Another program's write lock: wait a moment, as the store itself does.
    sqlite3_busy_timeout(raw, 2000);
    int version = 0;
    {
        // The first statement reads the schema, so a file that is no database, or one that is
        // locked, fails here rather than at the open.
        SqliteStatement st(raw, "PRAGMA user_version");
        const int rc = stepOf(st, raw);
        if (rc != SQLITE_ROW) {
            const Problem problem = problemOf(rc);
            return {problem, path, causeOf(problem, raw)};
        }
        version = int(st.int64(0));
    }
    // A version above the one this program writes marks a newer release's file.
    if (version > Schema::currentVersion())
        return {Problem::Newer, path,
                QStringLiteral("the database was written by a newer Pictavo (version %1)")
                    .arg(version)};

    QStringList missing;
    // Every table is looked up, so the cause names all the missing ones in the order of
    // Schema::tableNames; a failed lookup ends the check with its own problem.
    for (const QString& table : Schema::tableNames()) {
        SqliteStatement st(raw, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        st.bind(1, table);
        const int rc = stepOf(st, raw);
        if (rc == SQLITE_DONE) {
            missing += table;
        } else if (rc != SQLITE_ROW) {
            const Problem problem = problemOf(rc);
            return {problem, path, causeOf(problem, raw)};
        }
    }
    if (missing.size() == 1)
        return {Problem::MissingTables, path,
                QStringLiteral("the table \"%1\" is missing").arg(missing[0])};
    // Two or more names are joined into one quoted list: missing Sent and Outbox gives the tables
    // "Sent", "Outbox" are missing.
    if (!missing.isEmpty())
        return {Problem::MissingTables, path,
                QStringLiteral("the tables \"%1\" are missing")
                    .arg(missing.join(QLatin1String("\", \"")))};
    return {Problem::None, path, QString()};
}

QString DatabaseCheck::text() const {
    return QStringLiteral("Unable to open the database \"%1\": %2.").arg(m_path, m_cause);
}

bool DatabaseCheck::refusesMaintenance() const {
    return m_problem == Problem::Newer || m_problem == Problem::NotADatabase ||
           m_problem == Problem::NoPermission || m_problem == Problem::Locked;
}

bool DatabaseCheck::stopsStartup() const {
    // Damaged and None are the only problems that let start-up go on; a damaged file is opened and
    // repaired there.
    return refusesMaintenance() || m_problem == Problem::FileMissing ||
           m_problem == Problem::MissingTables;
}

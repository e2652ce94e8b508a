/*
 * Wraps one SQLite connection, its prepared statements and its transactions in owning objects
 * whose destructors close, finalize or roll back. SqliteStatement and SqliteTransaction borrow the
 * SqliteDb handle, so the connection must outlive them. Errors come back as texts taken from the
 * engine's own messages.
 */
#include "store/Sqlite.h"

#include <QFile>

bool SqliteDb::open(const QString& path, bool create, QString* error) {
    // Reopening first releases any connection this object already held.
    close();
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    // sqlite3_open_v2 can hand back a handle even when it fails. Its message is read before the
    // handle is closed, and sqlite3_errstr's text for the code is used when there is no handle.
    if (rc != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(
                path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    // A writer that meets a reader (a backup, a second copy) waits a moment
    // instead of failing at once.
    sqlite3_busy_timeout(m_db, 2000);
    return true;
}

void SqliteDb::close() {
    if (m_db) {
        // sqlite3_close_v2 defers the real close while statements are still unfinalized, so
        // closing before every statement is gone does not fail.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqliteDb::exec(const char* sql, QString* error) {
    if (!m_db) {
        if (error)
            *error = QStringLiteral("the database is not open");
        return false;
    }
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    // SQLite allocates the message, so it must be released with sqlite3_free; a null one passes
    // through harmlessly.
    sqlite3_free(message);
    return false;
}

QString SqliteDb::lastError() const {
    if (!m_db)
        return QStringLiteral("the database is not open");
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    // A failed prepare or a null connection leaves m_stmt null, and step then reports
    // SQLITE_MISUSE.
    if (db &&
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
        m_stmt = nullptr;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_stmt(other.m_stmt) {
    other.m_stmt = nullptr;
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

void SqliteStatement::bind(int index, qint64 value) {
    sqlite3_bind_int64(m_stmt, index, value);
}

void SqliteStatement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this function returns.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
}

void SqliteStatement::bindZeroBlob(int index, qint64 size) {
    sqlite3_bind_zeroblob64(m_stmt, index, sqlite3_uint64(size));
}

void SqliteStatement::bindBlob(int index, const QByteArray& bytes) {
    sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                        SQLITE_TRANSIENT);
}

int SqliteStatement::step() {
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

bool SqliteStatement::run() {
    int rc;
    // Any rows are stepped past and discarded.
    while ((rc = step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

void SqliteStatement::reset() {
    if (m_stmt) {
        // Reset alone keeps the bound values; clearing them too means a reused statement never
        // carries a stale parameter into its next run.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

qint64 SqliteStatement::int64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // Reading by byte count keeps embedded NUL characters that a NUL-terminated read would cut
    // off.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArrayView SqliteStatement::utf8(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QByteArray SqliteStatement::blob(int column) const {
    // A zero-length blob comes back as a null pointer, which gives an empty array.
    const void* p = sqlite3_column_blob(m_stmt, column);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, column))
             : QByteArray();
}

SqliteTransaction::SqliteTransaction(SqliteDb& db)
    : m_db(db) {
    // IMMEDIATE takes the write lock now, so a locked database fails here
    // with its cause rather than halfway through.
    m_open = m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (m_open)
        m_db.exec("ROLLBACK");
}

bool SqliteTransaction::commit(QString* error) {
    // Without a started transaction there is nothing to commit, so the connection's last error,
    // such as that of the failed BEGIN, is reported.
    if (!m_open) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    if (!m_db.exec("COMMIT", error))
        return false; // the destructor rolls back
    m_open = false;
    return true;
}

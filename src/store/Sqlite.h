#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// A thin layer over the SQLite C API: an owned connection, statements that
// are prepared once and reset after each use, a transaction guard, and
// error texts that carry the engine's cause ("database or disk is full",
// "attempt to write a readonly database", "database is locked").

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb() { close(); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing file (create: make it when missing).  On failure
    // the connection stays closed and *error says why.
    bool open(const QString& path, bool create, QString* error);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    // Runs statements without results; false and *error on the first failure.
    bool exec(const char* sql, QString* error = nullptr);
    // The last error of the connection, with its cause.
    QString lastError() const;

private:
    sqlite3* m_db = nullptr;
};

// A prepared statement.  bind*/step/column* mirror the C API; reset()
// clears bindings so the statement can be used again.  A statement that
// failed to prepare reports that on its first step.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;

    bool isValid() const { return m_stmt != nullptr; }
    void bind(int index, qint64 value);
    void bind(int index, const QString& value);
    void bindNull(int index);
    void bindZeroBlob(int index, qint64 size);
    void bindBlob(int index, const QByteArray& bytes);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps to the end; true when the statement ran without error.
    bool run();
    void reset();

    qint64 int64(int column) const;
    QString text(int column) const;
    // The text as SQLite holds it (UTF-8), valid until the next step or reset.
    QByteArrayView utf8(int column) const;
    bool isNull(int column) const;
    QByteArray blob(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Resets a statement on every way out of a scope.
class StatementUse {
public:
    explicit StatementUse(SqliteStatement& st)
        : m_st(st) {}
    ~StatementUse() { m_st.reset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    SqliteStatement* operator->() { return &m_st; }
    SqliteStatement& operator*() { return m_st; }

private:
    SqliteStatement& m_st;
};

// A transaction that rolls back unless commit() succeeded, whatever the
// way out of the scope: an early return, an error, an exception.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool started() const { return m_open; }
    bool commit(QString* error = nullptr);

private:
    SqliteDb& m_db;
    bool m_open = false;
};

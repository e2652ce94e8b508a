#pragma once

#include <QString>

// What a write to the store came to.  ok is false when nothing was written;
// error then says why, with the cause the system gave (disk full, a
// read-only folder, a locked database, an unreadable attachment file).
struct StoreResult {
    bool ok = false;
    QString error;
    qint64 id = 0; // the new row's ID where one was made

    explicit operator bool() const { return ok; }
    static StoreResult success(qint64 id = 0) { return {true, QString(), id}; }
    static StoreResult failure(const QString& why) { return {false, why, 0}; }
};

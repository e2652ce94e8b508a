#pragma once

#include "store/MessageStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fresh data folder with the empty database, a private temporary folder,
// and the data module open on them.
class StoreFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        QDir().mkpath(dataFolder());
        QDir().mkpath(tempFolder());
        QString why;
        ASSERT_TRUE(MessageStore::createEmpty(dataFolder(), &why)) << why.toStdString();
        dm = std::make_unique<MessageStore>(tempFolder());
        ASSERT_TRUE(dm->open(dataFolder(), &why)) << why.toStdString();
    }

    QString dataFolder() const { return m_root.filePath("data"); }
    QString tempFolder() const { return m_root.filePath("tmp"); }
    QString path(const QString& name) const { return m_root.filePath(name); }

    QString writeFile(const QString& name, qint64 size, char fill = 'x') {
        const QString p = path(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, fill));
        return p;
    }

    // A contact of the own address book, written as the address book does,
    // for tests that check what happens to that table.
    bool addContactRow(const char* name, const char* address) {
        SqliteStatement st(dm->connection().handle(),
                           "INSERT INTO Recipient (Name, Address, Selected) VALUES (?1, ?2, 0)");
        st.bind(1, QString::fromUtf8(name));
        st.bind(2, QString::fromUtf8(address));
        return st.run();
    }

    // The rows of the own address book as the store's connection sees them
    // (in whichever data folder it has open); -1 when it is closed.
    qint64 contactRows() {
        SqliteStatement st(dm->connection().handle(), "SELECT count(*) FROM Recipient");
        return st.step() == SQLITE_ROW ? st.int64(0) : -1;
    }

    // Counts rows with a second connection, as another program would see
    // the file.
    qint64 count(const char* sql) {
        SqliteDb db;
        EXPECT_TRUE(db.open(MessageStore::databasePath(dataFolder()), false, nullptr));
        SqliteStatement st(db.handle(), sql);
        return st.step() == SQLITE_ROW ? st.int64(0) : -1;
    }

    QTemporaryDir m_root;
    std::unique_ptr<MessageStore> dm;
};

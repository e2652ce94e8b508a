/*
 * Tests MailboxModel: its static cell formatters, column sorting and the stored sort state,
 * navigation that follows fill order instead of displayed order, locale-aware case-insensitive
 * ordering, and cells filled from a message store. The plain tests build rows with row() and day()
 * and read the shown order through listOrder. The store test queues messages through
 * MailboxFixture, rewrites single columns with raw SQL so the rows look written by something else,
 * then fills the model from the store and compares every cell with the full stored rows.
 */
#include "outbox/MailboxModel.h"

#include "MailboxFixture.h"

#include <QCollator>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Sets only the fields the tests read; To is the same in every row.
MessageRow row(qint64 id, const QString& subject, qint64 size, const QDateTime& date,
               const QString& from = QStringLiteral("Ann Lee <ann@example.org>")) {
    MessageRow r;
    r.ID = id;
    r.From = from;
    r.To = QStringLiteral("bob@example.org");
    r.Subject = subject;
    r.Size = size;
    r.Date = date;
    return r;
}

// All dates fall in one month, so the day number alone orders them; the hour separates rows on the
// same day.
QDateTime day(int d, int hour = 12) {
    return QDateTime(QDate(2026, 5, d), QTime(hour, 0));
}

// Ids in the order the list shows them, one per displayed row.
QList<qint64> listOrder(const MailboxModel& model) {
    QList<qint64> ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids << model.idAt(r);
    return ids;
}

// Sizes below 1024 show as bytes, then as whole kilobytes cut down (1048575 is 1023KB), then as
// whole megabytes cut down (5 MB plus 3 bytes is 5MB).
TEST(MailboxModel, CellTexts) {
    const struct {
        qint64 size;
        const char* text;
    } sizes[] = {{0, "0"},         {1023, "1023"},          {1024, "1KB"}, {1048575, "1023KB"},
                 {1048576, "1MB"}, {5 * 1048576 + 3, "5MB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(MailboxModel::sizeText(s.size), QLatin1String(s.text)) << s.size;

    // The name is the text before "<" with its trailing blank kept; quotes around a name are
    // dropped; a "<" in the first position is not taken, and text without "<" comes back whole.
    EXPECT_EQ(MailboxModel::displayName(QStringLiteral("Ann Lee <ann@example.org>")),
              QStringLiteral("Ann Lee "));
    EXPECT_EQ(MailboxModel::displayName(QStringLiteral("\"Lee, Ann\" <ann@example.org>")),
              QStringLiteral("Lee, Ann"));
    EXPECT_EQ(MailboxModel::displayName(QStringLiteral("<ann@example.org>")),
              QStringLiteral("<ann@example.org>"))
        << "looked for from the second character on";
    EXPECT_EQ(MailboxModel::displayName(QStringLiteral("ann@example.org")),
              QStringLiteral("ann@example.org"));

    // At midnight only the locale's short date is shown.
    EXPECT_EQ(MailboxModel::dateText(QDateTime(QDate(2026, 5, 1), QTime(0, 0))),
              QLocale::system().toString(QDate(2026, 5, 1), QLocale::ShortFormat))
        << "no time at midnight";
    // 1900-01-01 is day 2, and 18:00 adds 0.75 of a day, giving 2.75 written with 13 decimals in
    // the system locale; day 0 is two days earlier, as the store test's -0.25 also shows.
    const QString stamp = MailboxModel::dateStamp(QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
    EXPECT_EQ(stamp, QLocale::system().toString(2.75, 'f', 13));
}

// An empty fill still shows one row with id 0, and moving from it stays at 0.
TEST(MailboxModel, EmptyTableShowsOneEmptyRow) {
    MailboxModel model;
    model.fill({});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.idAt(0), 0);
    EXPECT_EQ(model.currentId(), 0);
    model.move(MailboxModel::Move::Next);
    EXPECT_EQ(model.currentId(), 0);
}

// Subjects compare ignoring case: "Alpha" and "alpha" tie, so the newer row 4 comes before row 2.
// Descending reverses only the subjects and ties stay newest first, giving 3, 1, 4, 2. The state's
// sign gives the direction and its size the column.
TEST(MailboxModel, SortsByTheListsRules) {
    MailboxModel model;
    // Sizes 1023, 1024, 1023*1024 and 1048576 show as "1023", "1KB", "1023KB" and "1MB", which
    // sort as numbers but not as text.
    model.fill({row(1, "beta", 1048576, day(1)), row(2, "Alpha", 1023, day(2)),
                row(3, "beta", 1024, day(3)), row(4, "alpha", 1023 * 1024, day(4))});
    const struct {
        const char* name;
        int column;
        QList<qint64> order;
        int state;
    } clicks[] = {
        {"subject ascending, equal subjects newest first", MailboxModel::Subject, {4, 2, 3, 1}, 3},
        {"subject again: descending, still newest first", MailboxModel::Subject, {3, 1, 4, 2}, -3},
        {"sizes by the number their text says", MailboxModel::Size, {2, 3, 4, 1}, 5},
        {"date ascending: the oldest first", MailboxModel::Date, {1, 2, 3, 4}, 4},
        {"date descending", MailboxModel::Date, {4, 3, 2, 1}, -4},
    };
    for (const auto& c : clicks) {
        model.sortByColumn(c.column);
        EXPECT_EQ(listOrder(model), c.order) << c.name;
        EXPECT_EQ(model.sortState(), c.state) << c.name;
    }
    // Reopened with the stored state: the same order.
    for (int stored : {3, -3}) {
        MailboxModel again;
        again.fill({row(1, "beta", 1, day(1)), row(2, "Alpha", 1, day(2)),
                    row(3, "beta", 1, day(3)), row(4, "alpha", 1, day(4))});
        again.applySortState(stored);
        EXPECT_EQ(again.sortState(), stored);
        const QList<qint64> expected =
            stored > 0 ? QList<qint64>{4, 2, 3, 1} : QList<qint64>{3, 1, 4, 2};
        EXPECT_EQ(listOrder(again), expected);
    }
}

// Fill order is 10, 11, 12 and the list shows 11, 12, 10. Next from 10 reaches 11, which is
// display row 0. Next after Last stays at 12, whose 1-based place in fill order is 3. Prior after
// First stays at 10.
TEST(MailboxModel, NavigationGoesByTableOrderWhateverTheListShows) {
    MailboxModel model;
    model.fill({row(10, "c", 1, day(1)), row(11, "a", 1, day(2)), row(12, "b", 1, day(3))});
    model.sortByColumn(MailboxModel::Subject);
    ASSERT_EQ(listOrder(model), (QList<qint64>{11, 12, 10}));
    ASSERT_TRUE(model.setCurrentId(10));
    model.move(MailboxModel::Move::Next);
    EXPECT_EQ(model.currentId(), 11);
    EXPECT_EQ(model.rowOf(11), 0);
    model.move(MailboxModel::Move::Last);
    model.move(MailboxModel::Move::Next);
    EXPECT_EQ(model.currentId(), 12);
    EXPECT_EQ(model.currentNumber(), 3);
    model.move(MailboxModel::Move::First);
    model.move(MailboxModel::Move::Prior);
    EXPECT_EQ(model.currentId(), 10);
    // A refill keeps the current message and shows table order again.
    model.setCurrentId(12);
    // The refill drops the sort, shows fill order and keeps the current id because 12 is still
    // present.
    model.fill({row(10, "c", 1, day(1)), row(12, "b", 1, day(3))});
    EXPECT_EQ(model.currentId(), 12);
    EXPECT_EQ(listOrder(model), (QList<qint64>{10, 12}));
}

TEST(MailboxModel, SortsTextsInTheLocalesOrderIgnoringCase) {
    const QList<MessageRow> rows{row(1, "Zebra", 1, day(1)), row(2, "Öl", 1, day(2)),
                                 row(3, "Apple", 1, day(3)), row(4, "apple", 1, day(4)),
                                 row(5, "Oma", 1, day(5))};
    const struct {
        const char* name;
        QLocale locale;
        QList<qint64> order;
    } locales[] = {
        // Code points after folding: "ö" comes after "z".
        {"C", QLocale::c(), {4, 3, 5, 1, 2}},
        {"German: Ö with O", QLocale(QLocale::German, QLocale::Germany), {4, 3, 2, 5, 1}},
        {"Swedish: Ö after Z", QLocale(QLocale::Swedish, QLocale::Sweden), {4, 3, 5, 1, 2}},
    };
    for (const auto& l : locales) {
        MailboxModel model;
        model.setLocale(l.locale);
        model.fill(rows);
        model.sortByColumn(MailboxModel::Subject);
        EXPECT_EQ(listOrder(model), l.order) << l.name;
    }
    // An address column: names repeat, equal ones ignoring case go newest first.
    MailboxModel model;
    // Names compare ignoring case, so "Ann" ties with "ann" and "bob" with "Bob", each pair newest
    // first: 4, 2, then 3, 1.
    model.fill({row(1, "a", 1, day(1), "bob <b@example.org>"), row(2, "a", 1, day(2), "Ann <a@x>"),
                row(3, "a", 1, day(3), "Bob <b@example.org>"),
                row(4, "a", 1, day(4), "ann <a@x>")});
    model.sortByColumn(MailboxModel::From);
    EXPECT_EQ(listOrder(model), (QList<qint64>{4, 2, 3, 1}));
}

// Hundreds of texts sharing long prefixes, repeated and differing in case
// only, come out as sorting one text against another with the locale's
// collator would put them.
TEST(MailboxModel, ALongListSortsAsTheLocalesCollatorWould) {
    // Repeats, case-only differences, shared prefixes and an empty subject make ties common.
    const QStringList words{"Capture", "capture", "CAPTURE", "Äpfel", "äpfel",    "Apfel",
                            "Zoo",     "Öl",      "",        "Capt",  "Capture 1"};
    QList<MessageRow> rows;
    for (int i = 0; i < 400; ++i) {
        // Every fifth row takes a whole word; the others take one of the first three words plus a
        // number below 97.
        const QString subject = i % 5 == 0
                                    ? words[(i / 5) % words.size()]
                                    : QStringLiteral("%1 %2").arg(words[i % 3]).arg((i * 37) % 97);
        // Rows 168 apart share day and hour, so they tie on both subject and date; stable_sort
        // keeps their fill order, and the model must keep it too.
        rows << row(i + 1, subject, 1, day(1 + i % 28, i % 24));
    }
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Swedish, QLocale::Sweden)}) {
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QList<MessageRow> expected = rows;
        // The expected order: the collator ignoring case, then newest first on ties.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const MessageRow& a, const MessageRow& b) {
                             const int order = collator.compare(a.Subject, b.Subject);
                             return order != 0 ? order < 0 : a.Date > b.Date;
                         });
        QList<qint64> ids;
        for (const MessageRow& r : expected)
            ids << r.ID;
        MailboxModel model;
        model.setLocale(locale);
        model.fill(rows);
        model.sortByColumn(MailboxModel::Subject);
        EXPECT_EQ(listOrder(model), ids) << locale.name().toStdString();
    }
}

// The list reads only the columns it shows; its cells must still say what
// the full rows say, including rows written by something else.
class MailboxModelStoreTest : public MailboxFixture {
protected:
    // Opens the store's database file directly and runs one statement; a failed ASSERT leaves only
    // this helper, not the test.
    void exec(const QString& sql) {
        SqliteDb db;
        ASSERT_TRUE(db.open(MessageStore::databasePath(dataFolder()), false, nullptr));
        QString why;
        ASSERT_TRUE(db.exec(sql.toUtf8().constData(), &why)) << why.toStdString();
    }
};

// Six rows are queued, then rewritten with non-ASCII names and subjects, an address without a
// name, a date with a "T", an unreadable date, a date before day 0 and an empty subject.
TEST_F(MailboxModelStoreTest, CellsSayWhatTheStoredRowsSay) {
    QList<qint64> ids;
    for (int n = 1; n <= 6; ++n)
        ids << queue(Mailbox::Outbox, QStringLiteral("Capture %1").arg(n), n);
    const auto set = [&](int n, const QString& assignment) {
        // The column names are double-quoted so SQL reads them as names and not as keywords.
        exec(QStringLiteral("UPDATE Outbox SET %1 WHERE ID = %2").arg(assignment).arg(ids[n]));
    };
    set(0, QStringLiteral("\"From\" = 'Jürgen Groß <jg@example.org>', Subject = 'Grüße 😀'"));
    set(1, QStringLiteral("\"From\" = '<only@example.org>', Too = 'Éva <e@example.org>'"));
    set(2, QStringLiteral("\"Date\" = '2026-05-01T08:30:00', Size = 1048576"));
    set(3, QStringLiteral("\"Date\" = 'not a date', Size = 1023"));
    set(4, QStringLiteral("\"Date\" = '1899-12-29 18:00:00.000', Size = 1024"));
    set(5, QStringLiteral("\"Date\" = '2026-03-29 02:30:00.000', Subject = ''"));

    MailboxModel model;
    model.fill(*dm, Mailbox::Outbox);
    const QList<MessageRow> stored = dm->messages(Mailbox::Outbox);
    ASSERT_EQ(model.rowCount(), stored.size());
    for (int r = 0; r < stored.size(); ++r) {
        const MessageRow& m = stored[r];
        // The sender with its address: it chooses the account that sends.
        const QString sender = r == 0   ? QStringLiteral("Jürgen Groß <jg@example.org>")
                               : r == 1 ? QStringLiteral("<only@example.org>")
                                        : QStringLiteral("Ann Lee <ann@example.org>");
        // The list's column order: From with its address, To as a display name only, subject,
        // date, size, id and date stamp.
        const QStringList expected{sender,
                                   MailboxModel::displayName(m.To),
                                   m.Subject,
                                   MailboxModel::dateText(m.Date),
                                   MailboxModel::sizeText(m.Size),
                                   QString::number(m.ID),
                                   MailboxModel::dateStamp(m.Date)};
        for (int c = 0; c < MailboxModel::ColumnCount; ++c)
            EXPECT_EQ(model.data(model.index(r, c), Qt::DisplayRole).toString(), expected[c])
                << "row " << r << ", column " << c;
    }
    // The unreadable date shows as an empty cell.
    EXPECT_EQ(model.data(model.index(3, MailboxModel::Date), Qt::DisplayRole).toString(),
              QString());
    EXPECT_TRUE(model.data(model.index(4, MailboxModel::DateTimeStamp), Qt::DisplayRole)
                    .toString()
                    .startsWith(QStringLiteral("-0.25")))
        << "before day 0";
    // An unreadable date sorts as the oldest.
    model.sortByColumn(MailboxModel::Date);
    // Ascending by date, the unreadable date comes first.
    EXPECT_EQ(model.idAt(0), ids[3]);
}

} // namespace

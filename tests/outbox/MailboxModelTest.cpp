#include "outbox/MailboxModel.h"

#include <gtest/gtest.h>

namespace {

MessageRow row(qint64 id, const QString& subject, qint64 size, const QDateTime& date,
               const QString& from = QStringLiteral("Ann Lee <ann@example.org>")) {
    MessageRow r;
    r.ID = id;
    r.From = from;
    r.Too = QStringLiteral("bob@example.org");
    r.Subject = subject;
    r.Size = size;
    r.Date = date;
    return r;
}

QDateTime day(int d, int hour = 12) {
    return QDateTime(QDate(2026, 5, d), QTime(hour, 0));
}

QList<qint64> listOrder(const MailboxModel& model) {
    QList<qint64> ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids << model.idAt(r);
    return ids;
}

TEST(MailboxModel, CellTexts) {
    const struct {
        qint64 size;
        const char* text;
    } sizes[] = {{0, "0"},         {1023, "1023"},          {1024, "1KB"}, {1048575, "1023KB"},
                 {1048576, "1MB"}, {5 * 1048576 + 3, "5MB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(MailboxModel::sizeText(s.size), QLatin1String(s.text)) << s.size;

    EXPECT_EQ(MailboxModel::displayName(QStringLiteral("Ann Lee <ann@example.org>")),
              QStringLiteral("Ann Lee "));
    EXPECT_EQ(MailboxModel::displayName(QStringLiteral("<ann@example.org>")),
              QStringLiteral("<ann@example.org>"))
        << "looked for from the second character on";
    EXPECT_EQ(MailboxModel::displayName(QStringLiteral("ann@example.org")),
              QStringLiteral("ann@example.org"));

    EXPECT_EQ(MailboxModel::dateText(QDateTime(QDate(2026, 5, 1), QTime(0, 0))),
              QLocale::system().toString(QDate(2026, 5, 1), QLocale::ShortFormat))
        << "no time at midnight";
    const QString stamp = MailboxModel::dateStamp(QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
    EXPECT_EQ(stamp, QLocale::system().toString(2.75, 'f', 13));
}

TEST(MailboxModel, EmptyTableShowsOneEmptyRow) {
    MailboxModel model;
    model.fill({});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.idAt(0), 0);
    EXPECT_EQ(model.currentId(), 0);
    model.move(MailboxModel::Move::Next);
    EXPECT_EQ(model.currentId(), 0);
}

TEST(MailboxModel, SortsByTheListsRules) {
    MailboxModel model;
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
    model.fill({row(10, "c", 1, day(1)), row(12, "b", 1, day(3))});
    EXPECT_EQ(model.currentId(), 12);
    EXPECT_EQ(listOrder(model), (QList<qint64>{10, 12}));
}

} // namespace

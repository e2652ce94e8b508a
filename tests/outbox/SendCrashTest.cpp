#include "MailboxFixture.h"
#include "SmtpServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class SendCrash : public MailboxFixture {
protected:
    // The Subject of each message the server received, in order.
    static QStringList received(const SmtpServer& server) {
        QStringList subjects;
        for (int n = 1; const auto bytes = server.message(n); ++n) {
            const auto match = QRegularExpression(QStringLiteral("(?m)^Subject: (\\S+)\\r$"))
                                   .match(QString::fromUtf8(*bytes));
            subjects << match.captured(1);
        }
        return subjects;
    }
    bool inSent(const QString& subject) {
        const QByteArray sql =
            "SELECT count(*) FROM Sent WHERE Subject = '" + subject.toUtf8() + "'";
        return count(sql.constData()) == 1;
    }
};

// A sending program is killed right after the server accepted its n-th
// message, while its window thread is busy: that message is in Sent Items
// already.  Every message is in exactly one mailbox, none reached the
// server twice, and none in Sent Items did not reach it.
TEST_F(SendCrash, KilledRightAfterAnAcceptanceTheMessageIsInSentItems) {
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SmtpServer server({});
        ASSERT_GT(server.port, 0);
        QList<std::pair<qint64, QString>> queued;
        for (int n = 1; n <= 4; ++n) {
            const QString subject = QStringLiteral("r%1m%2").arg(round).arg(n);
            queued.append({queue(Mailbox::Outbox, subject, n), subject});
        }
        dm->close();
        const int killAfter = int(random.bounded(1, 4));

        QProcess helper;
        helper.setProgram(QStringLiteral(SEND_CRASH_HELPER));
        helper.setArguments(
            {dataFolder(), tempFolder(), QString::number(server.port), QStringLiteral("500")});
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start();
        ASSERT_TRUE(helper.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (!server.message(killAfter) && clock.elapsed() < 30000)
            QThread::msleep(2);
        ASSERT_TRUE(server.message(killAfter).has_value());
        // The window thread sleeps for 500 ms after each message: whatever
        // is recorded before it wakes was recorded without it.
        const QString accepted = queued[killAfter - 1].second;
        clock.restart();
        while (!inSent(accepted) && clock.elapsed() < 300)
            QThread::msleep(5);
        ::kill(pid_t(helper.processId()), SIGKILL);
        helper.waitForFinished();

        ASSERT_TRUE(dm->open(dataFolder()));
        EXPECT_EQ(ids(Mailbox::Sent).size() + ids(Mailbox::Outbox).size(), queued.size());
        const QStringList went = received(server);
        EXPECT_EQ(went.size(), killAfter) << "the next one cannot end unrecorded";
        for (const auto& [id, subject] : queued) {
            SCOPED_TRACE(subject.toStdString());
            const bool sent = ids(Mailbox::Sent).contains(id);
            EXPECT_NE(sent, ids(Mailbox::Outbox).contains(id)) << "in exactly one mailbox";
            EXPECT_LE(went.count(subject), 1);
            EXPECT_EQ(sent, went.contains(subject));
        }
        for (qint64 id : ids(Mailbox::Sent))
            ASSERT_TRUE(dm->deleteMessage(Mailbox::Sent, id).ok);
        for (qint64 id : ids(Mailbox::Outbox))
            ASSERT_TRUE(dm->deleteMessage(Mailbox::Outbox, id).ok);
    }
}

} // namespace

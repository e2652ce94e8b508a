#include "StoreFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using CrashSafety = StoreFixture;

// A helper process stores 100 messages and is killed with SIGKILL at a
// random point of each round.  Afterwards the file must be whole and hold
// only whole messages: every message with all its attachment rows and
// bytes, no attachment row without its message.
TEST_F(CrashSafety, KilledWritersLeaveOnlyWholeMessages) {
    dm->close();
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    int killedMidway = 0;
    for (int round = 0; round < 10; ++round) {
        QProcess helper;
        helper.setProgram(QStringLiteral(STORE_CRASH_HELPER));
        helper.setArguments({dataFolder(), tempFolder(), QStringLiteral("100"),
                             QString::number(random.generate())});
        helper.start();
        ASSERT_TRUE(helper.waitForStarted());
        const int killAfter = int(random.bounded(0, 100));
        int stored = 0;
        while (stored < killAfter && helper.state() == QProcess::Running) {
            helper.waitForReadyRead(5000);
            while (helper.canReadLine()) {
                helper.readLine();
                ++stored;
            }
        }
        // Somewhere inside the next message's write.
        QThread::usleep(random.bounded(0, 4000));
        if (helper.state() == QProcess::Running) {
            ::kill(pid_t(helper.processId()), SIGKILL);
            ++killedMidway;
        }
        helper.waitForFinished();
        ASSERT_TRUE(helper.exitStatus() == QProcess::CrashExit || helper.exitCode() == 0)
            << helper.readAllStandardError().toStdString();

        EXPECT_EQ(count("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                  1)
            << "round " << round;
        EXPECT_EQ(count("SELECT count(*) FROM Attachment WHERE EmailID NOT IN "
                        "(SELECT ID FROM Outbox UNION ALL SELECT ID FROM Sent)"),
                  0)
            << "orphans after round " << round;
        // Each message: n stored rows of the size their names say, and the
        // linked row.
        EXPECT_EQ(count("SELECT count(*) FROM (SELECT ID, Subject FROM Outbox UNION ALL "
                        "SELECT ID, Subject FROM Sent) m WHERE "
                        "(SELECT count(*) FROM Attachment a WHERE a.EmailID = m.ID AND "
                        " length(a.AttachmentBody) = CAST(substr(a.AttachmentFileName, "
                        " instr(a.AttachmentFileName, '_') + 1) AS INTEGER)) "
                        "!= CAST(substr(m.Subject, 3) AS INTEGER) OR "
                        "(SELECT count(*) FROM Attachment a WHERE a.EmailID = m.ID) "
                        "!= CAST(substr(m.Subject, 3) AS INTEGER) + 1"),
                  0)
            << "broken messages after round " << round;
    }
    EXPECT_GT(killedMidway, 5);
    MessageStore after(tempFolder());
    ASSERT_TRUE(after.open(dataFolder()));
    EXPECT_GT(after.messageCount(Mailbox::Outbox) + after.messageCount(Mailbox::Sent), 0);
}

} // namespace

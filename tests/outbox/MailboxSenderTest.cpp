/*
 * Tests drive a MailboxSender over a fake SMTP transport against the fixture's message store, then
 * check which mailbox each message ends in, what the transport received and what the sender
 * logged. SetUp routes the sender's log lines into log and its done signal into outcome. wait()
 * spins until outcome is set and returns it. Each test queues messages, calls one send method,
 * waits, and then reads the store, the transport and the log. A test that sends twice must reset
 * outcome first, since wait() returns as soon as any outcome is present.
 */
#include "outbox/MailboxSender.h"
#include "outbox/FakeSmtpTransport.h"

#include "MailboxFixture.h"
#include "WaitFor.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace {

class MailboxSenderTest : public MailboxFixture {
protected:
    void SetUp() override {
        MailboxFixture::SetUp();
        SmtpSettings server;
        server.host = QStringLiteral("localhost");
        // The transport's own settings name localhost, which is the host the log reports resolving
        // and connecting to when no per-sender settings are given.
        transport.setSettings(server);
        sender = std::make_unique<MailboxSender>(*dm, transport);
        // The lambda reads the field at send time, so a test can change moveToSent after SetUp and
        // the sender sees the new value.
        sender->setMoveToSent([this] { return moveToSent; });
        QObject::connect(sender.get(), &MailboxSender::log,
                         [this](const QString& line) { log << line; });
        // Only the latest done is kept; a second send leaves the first outcome in place until a
        // test resets it.
        QObject::connect(sender.get(), &MailboxSender::done, [this](bool ok, const QString& why) {
            outcome = {ok, why};
        });
    }
    // If waitUntil times out, the expectation fails and the pair (false, "no end") comes back, so
    // the caller's own checks fail instead of reading an empty optional.
    std::pair<bool, QString> wait() {
        EXPECT_TRUE(waitUntil([this] { return outcome.has_value(); }, "the send's end"));
        return outcome.value_or(std::pair{false, QStringLiteral("no end")});
    }
    // The prefix becomes a regex anchored at the line's start, so a caller can end it with $ to
    // match whole lines. Also, "Moved" does not match a line that begins "Not moved".
    QStringList logOf(const QString& prefix) const {
        return log.filter(QRegularExpression(QLatin1Char('^') + prefix));
    }

    FakeSmtpTransport transport;
    std::unique_ptr<MailboxSender> sender;
    bool moveToSent = true;
    QStringList log;
    // Empty until done fires.
    std::optional<std::pair<bool, QString>> outcome;
};

TEST_F(MailboxSenderTest, SendAllMovesEveryMessageOverOneConnection) {
    const QList<qint64> queued{queue(Mailbox::Outbox, "one", 1), queue(Mailbox::Outbox, "two", 2),
                               queue(Mailbox::Outbox, "three", 3)};
    // The one-second margin keeps the GE check from failing if a stored Date drops the
    // milliseconds of this reading.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    sender->sendAll();
    EXPECT_EQ(wait().first, true);

    EXPECT_TRUE(ids(Mailbox::Outbox).isEmpty());
    // Sent lists the same IDs in the same order, so a move keeps each row's ID.
    EXPECT_EQ(ids(Mailbox::Sent), queued) << "IDs kept";
    for (const MessageRow& row : dm->messages(Mailbox::Sent))
        EXPECT_GE(row.Date, before) << "the date of sending";
    for (qint64 id : queued)
        EXPECT_EQ(dm->messageAttachments(id).size(), 1) << "stored attachments stay";
    // Three messages share one connection, because all have the same sender and settings.
    EXPECT_EQ(transport.connections(), 1);
    ASSERT_EQ(transport.sent().size(), 3);
    // The envelope lists To, Cc and Bcc addresses together, in that order.
    EXPECT_EQ(transport.sent()[0].envelope.recipients,
              (QStringList{"bob@example.org", "cc@example.org", "bcc@example.org"}));
    EXPECT_EQ(transport.sent()[0].envelope.from, QStringLiteral("ann@example.org"));
    // Each message is encoded while the one before it goes, yet the log
    // tells each message's story in its turn.
    const QStringList message{"Encoding text", "Encoding attachment"};
    // The first message is encoded before the connection opens. After that, each message's
    // encoding lines come after the previous "Moved" line. The trailing empty string means the log
    // ends with an empty line.
    EXPECT_EQ(log, QStringList() << message << "Resolving hostname localhost."
                                 << "Connecting to localhost."
                                 << "Connected."
                                 << "Moved to \"Sent Items\"" << message
                                 << "Moved to \"Sent Items\"" << message
                                 << "Moved to \"Sent Items\""
                                 << "Disconnecting."
                                 << "Disconnected." << QString());
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // 57 bytes encode to exactly 76 Base64 characters, one full encoded line, so finding that
        // line between CRLFs shows the attachment bytes from the store went out.
        const QByteArray firstLine = attachmentBytes(n).left(57).toBase64();
        EXPECT_TRUE(
            transport.sent()[n - 1].message.contains(QByteArray("\r\n" + firstLine + "\r\n")))
            << "the stored bytes";
    }
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
}

// With moving off, a sent message leaves Outbox without entering Sent, and its attachments go with
// it.
TEST_F(MailboxSenderTest, WithoutMovingTheSentMessagesAreDeleted) {
    moveToSent = false;
    const qint64 a = queue(Mailbox::Outbox, "one", 1);
    queue(Mailbox::Outbox, "two", 2);
    sender->sendAll();
    EXPECT_TRUE(wait().first);
    EXPECT_TRUE(ids(Mailbox::Outbox).isEmpty());
    EXPECT_TRUE(ids(Mailbox::Sent).isEmpty());
    EXPECT_TRUE(dm->messageAttachments(a).isEmpty());
    // The $ anchor counts only lines that end there, one per message.
    EXPECT_EQ(logOf(QStringLiteral("Deleted from Outbox$")).size(), 2);
}

// The fake's replies are taken per message: an empty reply accepts the first, and the second is
// refused.
TEST_F(MailboxSenderTest, AnErrorOnTheSecondKeepsItAndTheRestQueued) {
    const QList<qint64> queued{queue(Mailbox::Outbox, "one", 1), queue(Mailbox::Outbox, "two", 2),
                               queue(Mailbox::Outbox, "three", 3)};
    transport.setReplies({QString(), QStringLiteral("550 5.1.1 No such user")});
    sender->sendAll();
    // done reports the server's reply text as its reason.
    EXPECT_EQ(wait(), (std::pair{false, QStringLiteral("550 5.1.1 No such user")}));
    EXPECT_EQ(ids(Mailbox::Sent), queued.mid(0, 1));
    EXPECT_EQ(ids(Mailbox::Outbox), queued.mid(1));
    for (qint64 id : queued)
        EXPECT_EQ(dm->messageAttachments(id).size(), 1);
    // Even after a failure, the log ends with its empty line.
    EXPECT_EQ(log.last(), QString());
    EXPECT_TRUE(tempFiles().isEmpty());
}

// The trigger aborts every insert into Sent, so the first message goes out but its move fails.
TEST_F(MailboxSenderTest, AMoveRefusedByTheDatabaseIsLoggedAndStopsSendAll) {
    const QList<qint64> queued{queue(Mailbox::Outbox, "one", 1), queue(Mailbox::Outbox, "two", 2)};
    ASSERT_TRUE(dm->connection().exec("CREATE TRIGGER refuse BEFORE INSERT ON Sent "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by a test'); END"));
    sender->sendAll();
    const auto [ok, why] = wait();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(why.contains(QStringLiteral("refused by a test"))) << why.toStdString();
    // The sender stops after the failed move rather than trying the second message.
    EXPECT_EQ(transport.sent().size(), 1) << "never the same message twice";
    EXPECT_TRUE(logOf(QStringLiteral("Moved")).isEmpty());
    EXPECT_EQ(logOf(QStringLiteral("Not moved to \"Sent Items\": ")).size(), 1);
    // Both stay queued, including the one the server already took.
    EXPECT_EQ(ids(Mailbox::Outbox), queued);
}

TEST_F(MailboxSenderTest, CancelLeavesTheMessageWhereItWas) {
    const qint64 id = queue(Mailbox::Outbox, "one", 1);
    // Holding makes the fake stop mid-send until released or cancelled.
    transport.setHold(true);
    QSignalSpy cancel(sender.get(), &MailboxSender::cancelEnabled);
    sender->send(id);
    ASSERT_TRUE(waitUntil([this] { return transport.holding(); }, "the send under way"));
    EXPECT_TRUE(cancel.last().first().toBool());
    EXPECT_TRUE(tempFiles().isEmpty()) << "a stored attachment sent is never made a file";
    sender->cancel();
    // A cancelled send ends with done(false) and this fixed text, and cancelEnabled goes back to
    // false.
    EXPECT_EQ(wait(), (std::pair{false, QStringLiteral("Sending was cancelled.")}));
    EXPECT_FALSE(cancel.last().first().toBool());
    EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{id});
    EXPECT_EQ(dm->messageAttachments(id).size(), 1);
    EXPECT_TRUE(tempFiles().isEmpty());
}

// Messages one and three come from the fixture's default sender, and message two from Bo.
TEST_F(MailboxSenderTest, EachMessageGoesThroughTheAccountOfItsSender) {
    const MailAddress bo{QStringLiteral("Bo"), QStringLiteral("bo@example.net")};
    const QList<qint64> queued{queue(Mailbox::Outbox, "one", 1),
                               queue(Mailbox::Outbox, "two", 2, {}, bo),
                               queue(Mailbox::Outbox, "three", 3)};
    QStringList asked;
    sender->setSettingsFor([&](const MailAddress& from) -> std::optional<SmtpSettings> {
        asked << from.address;
        SmtpSettings s;
        s.host = from.address.section(QLatin1Char('@'), 1);
        s.user = from.address.section(QLatin1Char('@'), 0, 0);
        return s;
    });
    sender->sendAll();
    EXPECT_EQ(wait().first, true);
    // Ann sends twice but is asked for once, and senders are asked in first-seen order.
    EXPECT_EQ(asked, (QStringList{"ann@example.org", "bo@example.net"})) << "once per sender";
    ASSERT_EQ(transport.sent().size(), 3);
    const char* hosts[] = {"example.org", "example.net", "example.org"};
    const char* users[] = {"ann", "bo", "ann"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(transport.sent()[i].settings.host, QLatin1String(hosts[i])) << i;
        EXPECT_EQ(transport.sent()[i].settings.user, QLatin1String(users[i])) << i;
    }
    // The accounts go org, net, org: two changes give three connections.
    EXPECT_EQ(transport.connections(), 3) << "a new connection for each change of account";
    EXPECT_EQ(ids(Mailbox::Sent), queued);

    // Send again and forward go with the sender's account too.
    transport.setSettings({});
    for (const bool forward : {false, true}) {
        // Without this reset, wait() would return the previous outcome at once.
        outcome.reset();
        if (forward)
            sender->forward(queued[1], {{QString(), QStringLiteral("new@example.org")}}, {}, {});
        else
            sender->sendAgain(queued[1]);
        EXPECT_TRUE(wait().first);
        EXPECT_EQ(transport.sent().last().settings.host, QStringLiteral("example.net"));
    }
}

TEST_F(MailboxSenderTest, AMessageWithoutAnAccountGoesNowhere) {
    const qint64 kept = queue(Mailbox::Outbox, "one", 1);
    queue(Mailbox::Outbox, "two", 2, {}, {QString(), QStringLiteral("gone@example.org")});
    sender->setSettingsFor([](const MailAddress& from) -> std::optional<SmtpSettings> {
        if (from.address == QLatin1String("gone@example.org"))
            return std::nullopt; // no account, and the user picked none
        return SmtpSettings{};
    });
    sender->sendAll();
    // The whole run fails up front with a reason naming the address, and nothing is sent.
    EXPECT_EQ(
        wait(),
        (std::pair{false, QStringLiteral("Not sent: no account sends from gone@example.org.")}));
    EXPECT_TRUE(transport.sent().isEmpty()) << "nothing goes before every sender has its account";
    EXPECT_EQ(ids(Mailbox::Outbox).size(), 2);
    EXPECT_EQ(dm->messageAttachments(kept).size(), 1);
}

// sendAgain resends a Sent row in place. forward copies it to a new Sent row.
TEST_F(MailboxSenderTest, SendAgainKeepsTheRowAndForwardAddsOne) {
    const qint64 id = queue(Mailbox::Sent, "report", 1);
    const QDateTime date = dm->message(Mailbox::Sent, id)->Date;
    sender->sendAgain(id);
    EXPECT_TRUE(wait().first);
    // The row's Date is unchanged by sending again.
    EXPECT_EQ(dm->message(Mailbox::Sent, id)->Date, date);
    EXPECT_EQ(ids(Mailbox::Sent), QList<qint64>{id});

    outcome.reset();
    sender->forward(id, {{QStringLiteral("New"), QStringLiteral("new@example.org")}}, {}, {});
    EXPECT_TRUE(wait().first);
    ASSERT_EQ(ids(Mailbox::Sent).size(), 2);
    const MessageRow copy = *dm->message(Mailbox::Sent, ids(Mailbox::Sent).last());
    // The copy gets a "Fwd: " subject, the picked address as To with its name quoted, and its own
    // copy of the attachment.
    EXPECT_EQ(copy.Subject, QStringLiteral("Fwd: report"));
    EXPECT_EQ(copy.To, QStringLiteral("\"New\" <new@example.org>"));
    EXPECT_EQ(dm->messageAttachments(copy.ID).size(), 1);
    EXPECT_EQ(transport.sent().last().envelope.recipients, QStringList{"new@example.org"});
    EXPECT_TRUE(tempFiles().isEmpty());
}

} // namespace

#include "outbox/CurlSmtpTransport.h"
#include "outbox/MailboxModel.h"
#include "outbox/OutboxWindow.h"
#include "outbox/SentItemsWindow.h"

#include "accounts/AccountTable.h"

#include "../mail/ParsedMail.h"
#include "Controls.h"
#include "MailboxFixture.h"
#include "ScriptedPrompter.h"
#include "SmtpServer.h"
#include "WaitFor.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>

namespace {

const QString User = QStringLiteral("ann");
const QString Password = QStringLiteral("s3cr3t-Pa55");

// The real transport with a response timeout a test can wait for.
class QuickTransport : public CurlSmtpTransport {
public:
    explicit QuickTransport(int timeoutSeconds)
        : m_timeout(timeoutSeconds) {}
    void setSettings(const SmtpSettings& settings) override {
        SmtpSettings s = settings;
        s.responseTimeoutSeconds = m_timeout;
        CurlSmtpTransport::setSettings(s);
    }

private:
    int m_timeout;
};

// The Outbox window over the real transport, against the test server with
// STARTTLS, its own CA and AUTH.
class SendingEndToEndTest : public MailboxFixture {
protected:
    void startServer(QStringList options = {}) {
        server = std::make_unique<SmtpServer>(
            QStringList{QStringLiteral("--tls"), QStringLiteral("starttls"),
                        QStringLiteral("--auth"), User + QLatin1Char(':') + Password} +
            options);
        ASSERT_GT(server->port, 0);
        account.SMTPServer = QStringLiteral("127.0.0.1");
        account.SMTPPort = server->port;
        account.SMTPSecurity = SmtpSecurity::StartTls;
        account.SMTPAuthenticate = true;
        account.SMTPUser = User;
        account.SMTPPassword = Password;
        caFile = server->caFile();
    }
    std::unique_ptr<OutboxWindow> openOutbox() {
        MailboxHost h{*dm, prompter, sending, {}, {}, {}, {}, {}, caFile, {}};
        h.account = [this] { return account; };
        h.allowClearPassword = [this](const QString& host) {
            account.SMTPClearPasswordHost = host;
        };
        if (responseTimeout)
            h.makeTransport = [this] { return std::make_unique<QuickTransport>(responseTimeout); };
        auto w = std::make_unique<OutboxWindow>(h);
        w->show();
        return w;
    }
    static QToolButton* button(const MailboxWindow& w, const char* name) {
        return control<QToolButton>(w, QLatin1String(name));
    }
    static QString statusLog(const MailboxWindow& w) {
        return control<QPlainTextEdit>(w, QStringLiteral("mmStatus"))->toPlainText();
    }
    bool waitIdle(MailboxWindow& w) {
        return waitUntil([&] { return !sending && button(w, "bnClose")->isEnabled(); },
                         "the send's end", 60000);
    }
    // Queues a message as composed: names and subject beyond ASCII, a CR LF
    // and "Bcc:" in the subject, two recipients hidden.
    qint64 queueComposed(int n, const QString& to = QStringLiteral("bob@example.org")) {
        MailMessage m;
        m.From = {QStringLiteral("Zoë Øster"), QStringLiteral("zoe@example.org")};
        m.Recipients = {{QStringLiteral("Björn Ås"), to}};
        m.CCList = {{QStringLiteral("Кирилл"), QStringLiteral("cc@example.org")}};
        m.BccList = {{QString(), QStringLiteral("bcc@example.org")}};
        m.Subject = QStringLiteral("Снимок %1\r\nBcc: evil@example.org").arg(n);
        m.Body = {QStringLiteral("Grüße %1").arg(n)};
        const QString file = m_root.filePath(QStringLiteral("Bild %1.jpg").arg(n));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + attachmentBytes(n * 1000));
        f.close();
        m.attachments = {MailAttachment::temp(file)};
        const StoreResult r = dm->storeMessage(Mailbox::Outbox, m);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.id;
    }
    void expectReceived(int nth, int n) {
        SCOPED_TRACE(nth);
        const auto bytes = server->message(nth);
        ASSERT_TRUE(bytes.has_value());
        const ParsedMail mail = parseMail(*bytes);
        ASSERT_TRUE(mail.ok) << mail.error.toStdString();
        EXPECT_TRUE(mail.defects().isEmpty());
        EXPECT_EQ(mail.header("Subject"),
                  QStringLiteral("Снимок %1  Bcc: evil@example.org").arg(n));
        EXPECT_FALSE(mail.has("Bcc"));
        EXPECT_EQ(mail.addresses("To"), (QList<QStringList>{{"Björn Ås", "bob@example.org"}}));
        EXPECT_EQ(mail.addresses("Cc"), (QList<QStringList>{{"Кирилл", "cc@example.org"}}));
        ASSERT_EQ(mail.attachments().size(), 1);
        const QJsonObject file = mail.attachments()[0].toObject();
        EXPECT_EQ(file[QStringLiteral("filename")].toString(),
                  QStringLiteral("Bild %1.jpg").arg(n));
        EXPECT_EQ(QByteArray::fromHex(file[QStringLiteral("hex")].toString().toLatin1()),
                  QByteArray("\xFF\xD8\xFF\xE0", 4) + attachmentBytes(n * 1000));
        EXPECT_EQ(server->envelope(nth), (QStringList{"zoe@example.org", "bob@example.org",
                                                      "cc@example.org", "bcc@example.org"}));
    }

public:
    std::unique_ptr<SmtpServer> server;
    ScriptedPrompter prompter;
    bool sending = false;
    EmailAccount account;
    QString caFile;
    int responseTimeout = 0; // the transport's own when 0
};

TEST_F(SendingEndToEndTest, SendAllOverStartTlsWithLogin) {
    startServer();
    const QList<qint64> queued{queueComposed(1), queueComposed(2), queueComposed(3)};
    auto w = openOutbox();
    button(*w, "bnSendAll")->click();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_TRUE(prompter.asked().empty()) << prompter.texts().join(' ').toStdString();
    for (int i = 1; i <= 3; ++i)
        expectReceived(i, i);
    EXPECT_EQ(ids(Mailbox::Sent), queued);
    EXPECT_TRUE(ids(Mailbox::Outbox).isEmpty());
    const QString log = statusLog(*w);
    EXPECT_EQ(log.count(QStringLiteral("Connected.")), 1) << "one connection for all";
    EXPECT_EQ(log.count(QStringLiteral("Moved to \"Sent Items\"")), 3);
    EXPECT_FALSE(log.contains(Password));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(SendingEndToEndTest, ARefusedRecipientIsNamedAndKeepsItsMessageAndTheNext) {
    startServer({QStringLiteral("--reject-rcpt"), QStringLiteral("nobody@example.org")});
    const QList<qint64> queued{queueComposed(1), queueComposed(2, "nobody@example.org"),
                               queueComposed(3)};
    auto w = openOutbox();
    button(*w, "bnSendAll")->click();
    ASSERT_TRUE(waitIdle(*w));
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].kind, QStringLiteral("error"));
    // Which of its three recipients to mend, in the server's own words.
    const QString refused = QStringLiteral("nobody@example.org: 550 5.1.1 No such user");
    EXPECT_TRUE(prompter.asked()[0].text.contains(refused))
        << prompter.asked()[0].text.toStdString();
    EXPECT_FALSE(prompter.asked()[0].text.contains(QStringLiteral("cc@example.org")));
    EXPECT_TRUE(statusLog(*w).contains(
        QStringLiteral("Recipient refused: nobody@example.org (550 5.1.1 No such user)")))
        << statusLog(*w).toStdString();
    EXPECT_EQ(ids(Mailbox::Sent), queued.mid(0, 1));
    EXPECT_EQ(ids(Mailbox::Outbox), queued.mid(1));
    for (qint64 id : queued)
        EXPECT_EQ(dm->messageAttachments(id).size(), 1);
    EXPECT_TRUE(button(*w, "bnClose")->isEnabled());
    EXPECT_FALSE(server->message(2).has_value());
}

TEST_F(SendingEndToEndTest, AConnectionDroppedDuringTheSecondMessageLosesNothing) {
    startServer({QStringLiteral("--drop-data"), QStringLiteral("2")});
    const QList<qint64> queued{queueComposed(1), queueComposed(2), queueComposed(3)};
    auto w = openOutbox();
    button(*w, "bnSendAll")->click();
    ASSERT_TRUE(waitIdle(*w));
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].kind, QStringLiteral("error"));
    EXPECT_EQ(ids(Mailbox::Sent), queued.mid(0, 1));
    EXPECT_EQ(ids(Mailbox::Outbox), queued.mid(1));
    for (qint64 id : queued)
        EXPECT_EQ(dm->messageAttachments(id).size(), 1);
    EXPECT_TRUE(button(*w, "bnClose")->isEnabled());
    EXPECT_FALSE(button(*w, "bnCancel")->isEnabled());
    EXPECT_TRUE(tempFiles().isEmpty());
}

// The next message is on its way while the one before it is moved; when
// the move fails, it must not reach the server.
TEST_F(SendingEndToEndTest, AMoveRefusedByTheDatabaseStopsTheNextMessageBeforeItsEnd) {
    startServer();
    const QList<qint64> queued{queueComposed(1), queueComposed(2), queueComposed(3)};
    ASSERT_TRUE(dm->connection().exec("CREATE TRIGGER refuse BEFORE INSERT ON Sent "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by a test'); END"));
    auto w = openOutbox();
    button(*w, "bnSendAll")->click();
    ASSERT_TRUE(waitIdle(*w));
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_TRUE(prompter.asked()[0].text.contains(QStringLiteral("refused by a test")));
    expectReceived(1, 1);
    EXPECT_FALSE(server->message(2).has_value()) << "never sent while the first stays queued";
    EXPECT_EQ(ids(Mailbox::Outbox), queued);
    EXPECT_TRUE(ids(Mailbox::Sent).isEmpty());
    EXPECT_TRUE(statusLog(*w).contains(QStringLiteral("Not moved to \"Sent Items\"")));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(SendingEndToEndTest, CancelDuringDataLosesNothing) {
    startServer({QStringLiteral("--slow-data"), QStringLiteral("20")});
    const qint64 id = queueComposed(1);
    auto w = openOutbox();
    button(*w, "bnSend")->click();
    // The whole message went; the server holds back its answer.
    ASSERT_TRUE(waitUntil(
        [&] { return control<QProgressBar>(*w, QStringLiteral("RzProgressBar1"))->value() == 100; },
        "the upload", 30000));
    ASSERT_TRUE(button(*w, "bnCancel")->isEnabled());
    button(*w, "bnCancel")->click();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(prompter.texts(), QStringList{"Sending was cancelled."});
    EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{id});
    EXPECT_EQ(dm->messageAttachments(id).size(), 1);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(SendingEndToEndTest, RefusedConnectionsLoseNothing) {
    const struct {
        const char* name;
        std::function<void(SendingEndToEndTest&)> spoil;
        const char* error;
    } cases[] = {
        {"AUTH refused", [](SendingEndToEndTest& t) { t.account.SMTPPassword = "wrong"; }, "535"},
        {"a certificate of an unknown CA", [](SendingEndToEndTest& t) { t.caFile.clear(); },
         "127.0.0.1"},
        {"server down", [](SendingEndToEndTest& t) { t.server.reset(); }, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startServer();
        const qint64 id = queueComposed(1);
        c.spoil(*this);
        auto w = openOutbox();
        button(*w, "bnSend")->click();
        ASSERT_TRUE(waitIdle(*w));
        ASSERT_FALSE(prompter.asked().empty());
        const QString error = prompter.asked().back().text;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        EXPECT_FALSE(error.contains(Password));
        EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{id});
        EXPECT_EQ(dm->messageAttachments(id).size(), 1);
        ASSERT_TRUE(dm->deleteMessage(Mailbox::Outbox, id).ok);
    }
}

TEST_F(SendingEndToEndTest, ASilentServerFailsInTheTimeoutWhileCancelAndCloseStayUsable) {
    startServer({QStringLiteral("--silent-after-data"), QStringLiteral("1")});
    const qint64 id = queueComposed(1);
    const auto uploaded = [](const MailboxWindow& w) {
        return control<QProgressBar>(w, QStringLiteral("RzProgressBar1"))->value() == 100;
    };
    for (const char* ending : {"timeout", "Close"}) {
        SCOPED_TRACE(ending);
        const bool byTimeout = QLatin1String(ending) == QLatin1String("timeout");
        responseTimeout = byTimeout ? 2 : 600;
        auto w = openOutbox();
        button(*w, "bnSend")->click();
        ASSERT_TRUE(waitUntil([&] { return uploaded(*w); }, "the upload", 30000));
        EXPECT_TRUE(staysTrue(
            [&] {
                return sending && button(*w, "bnCancel")->isEnabled() &&
                       button(*w, "bnClose")->isEnabled();
            },
            "Cancel and Close usable while the server is silent", 1000));
        if (byTimeout) {
            ASSERT_TRUE(waitIdle(*w));
            ASSERT_FALSE(prompter.asked().empty());
            EXPECT_EQ(prompter.asked().back().text,
                      QStringLiteral("127.0.0.1 did not answer within 2 seconds (no reply to end "
                                     "of data)."));
        } else {
            const std::size_t told = prompter.asked().size();
            button(*w, "bnClose")->click();
            ASSERT_TRUE(waitUntil([&] { return !w->isVisible() && !sending; }, "closed", 5000));
            EXPECT_EQ(prompter.asked().size(), told) << "closing needs no message";
        }
        EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{id}) << "never accepted";
    }
}

TEST_F(SendingEndToEndTest, APasswordGoesUnencryptedOnlyAfterTheUserSaidYesOnce) {
    startServer({QStringLiteral("--tls"), QStringLiteral("none")}); // no STARTTLS
    account.SMTPSecurity = SmtpSecurity::None;
    const qint64 first = queueComposed(1);
    auto w = openOutbox();
    const QString question = QStringLiteral("Send your password unencrypted to 127.0.0.1?");

    prompter.answer(Prompter::Answer::No);
    button(*w, "bnSend")->click();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(prompter.texts(),
              (QStringList{question, "Not sent: 127.0.0.1 offers no encryption, and your password "
                                     "may not go there unencrypted."}));
    EXPECT_FALSE(server->message(1).has_value());
    EXPECT_TRUE(server->logins().isEmpty());
    EXPECT_TRUE(account.SMTPClearPasswordHost.isEmpty());
    EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{first});

    prompter.answer(Prompter::Answer::Yes);
    button(*w, "bnSend")->click();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(prompter.texts().size(), 3) << prompter.texts().join('|').toStdString();
    EXPECT_EQ(prompter.texts().last(), question);
    EXPECT_EQ(account.SMTPClearPasswordHost, QStringLiteral("127.0.0.1")) << "remembered";
    EXPECT_EQ(ids(Mailbox::Sent), QList<qint64>{first});

    queueComposed(2);
    w->hide(); // shown again, the list read anew
    w->show();
    button(*w, "bnSend")->click();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(prompter.texts().size(), 3) << "not asked again";
    EXPECT_TRUE(server->message(2).has_value());
    EXPECT_EQ(server->logins(), (QStringList{"clear", "clear"}));
    EXPECT_FALSE(statusLog(*w).contains(Password));
}

// Two accounts on two servers: "Work" over STARTTLS with a login, "Home"
// plain.  Home is current; what Work wrote goes through Work.
TEST_F(SendingEndToEndTest, AMessageGoesThroughTheAccountItWasWrittenWith) {
    startServer(); // Work's
    const EmailAccount work = [this] {
        EmailAccount a = account;
        a.FromName = QStringLiteral("Zoë Øster");
        a.FromEmail = QStringLiteral("zoe@example.org");
        return a;
    }();
    SmtpServer homeServer({QStringLiteral("--tls"), QStringLiteral("none")});
    ASSERT_GT(homeServer.port, 0);
    EmailAccount home;
    home.FromEmail = QStringLiteral("zoe@home.example");
    home.SMTPServer = QStringLiteral("127.0.0.1");
    home.SMTPPort = homeServer.port;
    home.SMTPSecurity = SmtpSecurity::None;
    AccountTable accounts;
    accounts.append(QStringLiteral("Work"), work);
    accounts.append(QStringLiteral("Home"), home);
    accounts.select(1);
    ASSERT_EQ(accounts.current().FromEmail, home.FromEmail);

    MailboxHost h{*dm, prompter, sending, {}, {}, {}, {}, {}, caFile, {}};
    h.account = [&] { return accounts.current(); };
    h.accountFor = [&](const MailAddress& from) {
        return accounts.accountForSender(from, prompter);
    };
    const qint64 queued = queueComposed(1);
    {
        OutboxWindow outbox(h);
        outbox.show();
        button(outbox, "bnSend")->click();
        ASSERT_TRUE(waitIdle(outbox));
        EXPECT_TRUE(prompter.asked().empty()) << prompter.texts().join('|').toStdString();
    }
    expectReceived(1, 1);
    EXPECT_EQ(server->logins(), QStringList{"tls"}) << "with Work's login";
    EXPECT_FALSE(homeServer.message(1).has_value());

    // Send again and Forward from Sent Items go the same way.
    {
        SentItemsWindow sent(h);
        sent.setRecipientPicker([](QStringList& to, QStringList&, QStringList&) {
            to = QStringList{QStringLiteral("new@example.org")};
            return true;
        });
        sent.show();
        prompter.answer(Prompter::Answer::Yes);
        sent.sendCurrentAgain();
        ASSERT_TRUE(waitIdle(sent));
        prompter.answer(Prompter::Answer::Yes);
        sent.forwardCurrent();
        ASSERT_TRUE(waitIdle(sent));
    }
    EXPECT_TRUE(server->message(3).has_value());
    EXPECT_EQ(server->envelope(3), (QStringList{"zoe@example.org", "new@example.org"}));
    EXPECT_EQ(server->logins(), (QStringList{"tls", "tls", "tls"}));
    EXPECT_FALSE(homeServer.message(1).has_value());
    EXPECT_EQ(ids(Mailbox::Sent).first(), queued);

    // Work now sends from another address: its old message asks, and goes
    // with the account chosen.
    accounts.select(0);
    EmailAccount moved = work;
    moved.FromEmail = QStringLiteral("zoe@new.example");
    accounts.confirm(QStringLiteral("Work"), moved);
    accounts.select(1);
    const qint64 orphan = queueComposed(2);
    prompter.answerInput(QStringLiteral("Home (zoe@home.example)"));
    {
        OutboxWindow outbox(h);
        outbox.show();
        button(outbox, "bnSend")->click();
        ASSERT_TRUE(waitIdle(outbox));
    }
    ASSERT_FALSE(prompter.asked().empty());
    EXPECT_EQ(prompter.asked().back().kind, QStringLiteral("choose"));
    EXPECT_TRUE(prompter.asked().back().text.contains(QStringLiteral("zoe@example.org")));
    EXPECT_TRUE(homeServer.message(1).has_value());
    EXPECT_FALSE(server->message(4).has_value());
    EXPECT_EQ(ids(Mailbox::Sent).last(), orphan);

    // Declined: nothing goes, the message stays.
    const qint64 kept = queueComposed(3);
    prompter.answerInput(std::nullopt);
    {
        OutboxWindow outbox(h);
        outbox.show();
        button(outbox, "bnSend")->click();
        ASSERT_TRUE(waitIdle(outbox));
    }
    EXPECT_EQ(prompter.asked().back().kind, QStringLiteral("error"));
    EXPECT_EQ(prompter.asked().back().text,
              QStringLiteral("Not sent: no account sends from zoe@example.org."));
    EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{kept});
    EXPECT_FALSE(homeServer.message(2).has_value());

    // Work sends from its old address again.  Send all over both accounts:
    // each change of account is a new connection to that account's server.
    accounts.select(0);
    accounts.confirm(QStringLiteral("Work"), work);
    accounts.select(1);
    queue(Mailbox::Outbox, "from home", 7, {}, {QString(), QStringLiteral("zoe@home.example")});
    queueComposed(4);
    {
        OutboxWindow outbox(h);
        outbox.show();
        button(outbox, "bnSendAll")->click();
        ASSERT_TRUE(waitIdle(outbox));
    }
    EXPECT_TRUE(ids(Mailbox::Outbox).isEmpty());
    expectReceived(4, 3);
    expectReceived(5, 4);
    EXPECT_EQ(server->logins().size(), 5);
    ASSERT_TRUE(homeServer.message(2).has_value());
    EXPECT_EQ(homeServer.envelope(2).value(0), QStringLiteral("zoe@home.example"));
}

} // namespace

#include "outbox/CurlSmtpTransport.h"

#include "SmtpServer.h"
#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString Password = QStringLiteral("s3cr3t-Pa55");

QByteArray message(const QString& subject) {
    return QStringLiteral("From: a@example.org\r\nTo: b@example.org\r\nSubject: %1\r\n\r\n"
                          "Hello\r\n.a line that starts with a dot\r\n")
        .arg(subject)
        .toUtf8();
}

const SmtpEnvelope Envelope{
    QStringLiteral("a@example.org"),
    {QStringLiteral("b@example.org"), QStringLiteral("hidden@example.org")}};

// One transport and what it said.
struct Session {
    CurlSmtpTransport transport;
    QStringList statuses;
    std::optional<std::pair<bool, QString>> outcome;
    QList<qint64> work;

    explicit Session(const SmtpSettings& settings) {
        transport.setSettings(settings);
        QObject::connect(&transport, &SmtpTransport::status,
                         [this](const QString& s) { statuses << s; });
        QObject::connect(&transport, &SmtpTransport::work, [this](qint64 n) { work << n; });
        QObject::connect(&transport, &SmtpTransport::finished, [this](bool ok, const QString& why) {
            outcome = {ok, why};
        });
    }
    // Sends and waits for the outcome.
    std::pair<bool, QString> send(const QByteArray& bytes) {
        outcome.reset();
        transport.send(Envelope, bytes);
        EXPECT_TRUE(waitUntil([this] { return outcome.has_value(); }, "the send's outcome", 30000));
        return outcome.value_or(std::pair{false, QStringLiteral("no outcome")});
    }
};

SmtpSettings settingsFor(const SmtpServer& server, SmtpSecurity security) {
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port;
    s.security = security;
    return s;
}

TEST(SmtpTransport, SendsSeveralMessagesOverOneConnection) {
    SmtpServer server({});
    ASSERT_GT(server.port, 0);
    Session session(settingsFor(server, SmtpSecurity::None));
    for (const char* subject : {"first", "second"}) {
        const auto [ok, why] = session.send(message(QLatin1String(subject)));
        ASSERT_TRUE(ok) << why.toStdString();
        EXPECT_TRUE(session.transport.isConnected());
    }
    EXPECT_EQ(session.statuses, (QStringList{QStringLiteral("Resolving hostname 127.0.0.1."),
                                             QStringLiteral("Connecting to 127.0.0.1."),
                                             QStringLiteral("Connected.")}))
        << "one connection for both";
    ASSERT_TRUE(server.message(2).has_value());
    EXPECT_EQ(*server.message(1), message(QStringLiteral("first"))) << "dots stuffed and unstuffed";
    EXPECT_EQ(server.envelope(2),
              (QStringList{"a@example.org", "b@example.org", "hidden@example.org"}));
    EXPECT_FALSE(session.work.isEmpty());

    QSignalSpy gone(&session.transport, &SmtpTransport::disconnected);
    session.transport.disconnectFromHost();
    // The signal comes from the worker thread, possibly before wait() would start.
    ASSERT_TRUE(waitUntil([&] { return gone.count() > 0; }, "disconnected"));
    EXPECT_EQ(session.statuses.mid(3),
              (QStringList{QStringLiteral("Disconnecting."), QStringLiteral("Disconnected.")}));
    EXPECT_FALSE(session.transport.isConnected());
}

TEST(SmtpTransport, EncryptedAndAuthenticatedWithVerifiedCertificates) {
    for (const char* tls : {"starttls", "smtps"}) {
        SCOPED_TRACE(tls);
        SmtpServer server({QStringLiteral("--tls"), QLatin1String(tls), QStringLiteral("--auth"),
                           QStringLiteral("sender:") + Password});
        ASSERT_GT(server.port, 0);
        SmtpSettings s = settingsFor(server, QLatin1String(tls) == QLatin1String("smtps")
                                                 ? SmtpSecurity::SslTls
                                                 : SmtpSecurity::StartTls);
        s.authenticate = true;
        s.user = QStringLiteral("sender");

        // A certificate of an authority this machine does not trust.
        s.password = Password;
        {
            Session untrusted(s);
            const auto [ok, why] = untrusted.send(message(QStringLiteral("x")));
            EXPECT_FALSE(ok);
            EXPECT_TRUE(why.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
                << why.toStdString();
        }
        s.caFile = server.caFile();
        s.password = QStringLiteral("wrong");
        {
            Session refused(s);
            const auto [ok, why] = refused.send(message(QStringLiteral("x")));
            EXPECT_FALSE(ok);
            EXPECT_TRUE(why.contains(QLatin1String("535"))) << why.toStdString();
        }
        s.password = Password;
        Session accepted(s);
        const auto [ok, why] = accepted.send(message(QStringLiteral("secure")));
        EXPECT_TRUE(ok) << why.toStdString();
        EXPECT_TRUE(server.message(1).has_value());
        for (const QString& said : accepted.statuses)
            EXPECT_FALSE(said.contains(Password));
    }
}

TEST(SmtpTransport, NeverFallsBackToPlainTextWhenEncryptionIsAsked) {
    SmtpServer server({}); // offers no STARTTLS
    ASSERT_GT(server.port, 0);
    Session session(settingsFor(server, SmtpSecurity::StartTls));
    const auto [ok, why] = session.send(message(QStringLiteral("x")));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(server.message(1).has_value());
}

TEST(SmtpTransport, ServerRefusalsAndCancelFailTheSendWithTheReason) {
    {
        SmtpServer server({QStringLiteral("--reject-rcpt"), QStringLiteral("hidden@example.org")});
        ASSERT_GT(server.port, 0);
        Session session(settingsFor(server, SmtpSecurity::None));
        const auto [ok, why] = session.send(message(QStringLiteral("x")));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(why.contains(QLatin1String("550"))) << why.toStdString();
        EXPECT_FALSE(session.transport.isConnected());
    }
    SmtpServer slow({QStringLiteral("--slow-data"), QStringLiteral("20")});
    ASSERT_GT(slow.port, 0);
    Session session(settingsFor(slow, SmtpSecurity::None));
    session.transport.send(Envelope, message(QStringLiteral("slow")));
    ASSERT_TRUE(waitUntil([&] { return !session.work.isEmpty(); }, "the upload under way"));
    QElapsedTimer clock;
    clock.start();
    session.transport.abort();
    ASSERT_TRUE(waitUntil([&] { return session.outcome.has_value(); }, "the cancelled send", 5000));
    EXPECT_FALSE(session.outcome->first);
    EXPECT_EQ(session.outcome->second, QStringLiteral("Sending was cancelled."));
    EXPECT_LT(clock.elapsed(), 5000);
}

// Send all hands the next message over before the one before it is
// settled: it may go up to its last bytes, never to its end.
TEST(SmtpTransport, AHeldMessageEndsOnlyWhenSettledAndAWithdrawnOneNeverArrives) {
    SmtpServer server({});
    ASSERT_GT(server.port, 0);
    Session session(settingsFor(server, SmtpSecurity::None));
    QList<std::pair<bool, QString>> outcomes;
    QObject::connect(&session.transport, &SmtpTransport::finished,
                     [&](bool ok, const QString& why) {
                         outcomes.append({ok, why});
                     });
    const auto settledCount = [&](int n) {
        return waitUntil([&] { return outcomes.size() >= n; }, "the outcome", 30000);
    };
    // Large enough to take many reads; its data is in before it is held.
    QByteArray large = message(QStringLiteral("large"));
    for (int i = 0; i < 20000; ++i)
        large += "line " + QByteArray::number(i) + " of a message too big for one buffer\r\n";

    session.transport.send(Envelope, message(QStringLiteral("first")));
    const quint64 second = session.transport.sendHeld(Envelope, large);
    ASSERT_TRUE(settledCount(1));
    EXPECT_TRUE(outcomes[0].first) << outcomes[0].second.toStdString();
    EXPECT_TRUE(staysTrue([&] { return outcomes.size() == 1 && !server.message(2).has_value(); },
                          "the second held", 300));
    session.transport.settle(second, true);
    ASSERT_TRUE(settledCount(2));
    EXPECT_TRUE(outcomes[1].first) << outcomes[1].second.toStdString();
    EXPECT_EQ(server.message(2), large);

    const quint64 third = session.transport.sendHeld(Envelope, large);
    EXPECT_TRUE(staysTrue([&] { return outcomes.size() == 2; }, "the third held", 300));
    session.transport.settle(third, false);
    ASSERT_TRUE(settledCount(3));
    EXPECT_FALSE(outcomes[2].first);
    // The connection went with it; the next message takes a new one and is
    // the third the server received.
    session.transport.send(Envelope, message(QStringLiteral("after")));
    ASSERT_TRUE(settledCount(4));
    EXPECT_TRUE(outcomes[3].first) << outcomes[3].second.toStdString();
    EXPECT_EQ(server.message(3), message(QStringLiteral("after")));
    EXPECT_FALSE(server.message(4).has_value());
    EXPECT_EQ(session.statuses.count(QStringLiteral("Connected.")), 2);
}

TEST(SmtpTransport, AHeldMessageAfterAFailedOneIsNeverStarted) {
    SmtpServer server({QStringLiteral("--reject-rcpt"), QStringLiteral("hidden@example.org")});
    ASSERT_GT(server.port, 0);
    Session session(settingsFor(server, SmtpSecurity::None));
    QList<bool> outcomes;
    QObject::connect(&session.transport, &SmtpTransport::finished,
                     [&](bool ok, const QString&) { outcomes << ok; });
    session.transport.send(Envelope, message(QStringLiteral("refused")));
    const quint64 next = session.transport.sendHeld(
        {Envelope.from, {QStringLiteral("b@example.org")}}, message(QStringLiteral("next")));
    session.transport.settle(next, true);
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }, "both outcomes", 30000));
    EXPECT_EQ(outcomes, (QList<bool>{false, false}));
    EXPECT_EQ(session.statuses.count(QStringLiteral("Connected.")), 1) << "no second connection";
    EXPECT_FALSE(server.message(1).has_value());
}

// A server that goes quiet fails the send in about the response timeout
// with a text that says where, whatever it was asked; Cancel ends the wait
// at once.
TEST(SmtpTransport, ASilentServerFailsInTheResponseTimeoutOrOnCancel) {
    QByteArray large = message(QStringLiteral("large"));
    const QByteArray line(998, 'x');
    while (large.size() < 24 * 1024 * 1024) // past every buffer on the way
        large += line + "\r\n";
    const struct {
        const char* stage;
        QStringList server;
        QByteArray message;
        const char* what;
    } cases[] = {
        {"greeting", {"--silent-greeting"}, message("x"), "no greeting"},
        {"end of data", {"--silent-after-data", "1"}, message("x"), "no reply to end of data"},
        {"data not taken", {"--stall-data"}, large, "it stopped taking the message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        SmtpServer server(c.server);
        ASSERT_GT(server.port, 0);
        SmtpSettings s = settingsFor(server, SmtpSecurity::None);
        s.responseTimeoutSeconds = 2;
        Session session(s);
        const auto [ok, why] = session.send(c.message);
        EXPECT_FALSE(ok);
        EXPECT_EQ(why, QStringLiteral("127.0.0.1 did not answer within 2 seconds (%1).")
                           .arg(QLatin1String(c.what)));
    }
    {
        SCOPED_TRACE("QUIT");
        SmtpServer server({QStringLiteral("--silent-quit")});
        SmtpSettings s = settingsFor(server, SmtpSecurity::None);
        s.responseTimeoutSeconds = 2;
        Session session(s);
        ASSERT_TRUE(session.send(message(QStringLiteral("x"))).first);
        QSignalSpy gone(&session.transport, &SmtpTransport::disconnected);
        session.transport.disconnectFromHost();
        EXPECT_TRUE(waitUntil([&] { return gone.count() > 0; }, "disconnected", 20000));
    }

    SmtpServer server({QStringLiteral("--silent-after-data"), QStringLiteral("1")});
    SmtpSettings s = settingsFor(server, SmtpSecurity::None);
    s.responseTimeoutSeconds = 600;
    Session session(s);
    const QByteArray bytes = message(QStringLiteral("cancelled"));
    session.transport.send(Envelope, bytes);
    ASSERT_TRUE(
        waitUntil([&] { return !session.work.isEmpty() && session.work.last() >= bytes.size(); },
                  "the data sent", 30000));
    session.transport.abort();
    ASSERT_TRUE(waitUntil([&] { return session.outcome.has_value(); }, "the cancelled send", 5000));
    EXPECT_EQ(session.outcome->second, QStringLiteral("Sending was cancelled."));
}

// Security None with a login: the password goes encrypted where STARTTLS
// is offered, and in clear only when the user says so.
TEST(SmtpTransport, APasswordGoesInClearOnlyWhenTheUserAllowsIt) {
    struct Case {
        const char* name;
        QStringList server;
        std::optional<bool> answer; // none: never asked
        bool sent;
        QStringList logins;
    };
    const QStringList auth{QStringLiteral("--auth"), QStringLiteral("sender:") + Password};
    const Case cases[] = {
        {"STARTTLS offered",
         QStringList{"--tls", "starttls", "--auth-in-clear"} + auth,
         std::nullopt,
         true,
         {"tls"}},
        // As a machine in the middle would have it, to read the password.
        {"STARTTLS offered, then refused",
         QStringList{"--tls", "starttls", "--auth-in-clear", "--refuse-starttls"} + auth,
         false,
         false,
         {}},
        {"no STARTTLS, refused", QStringList{"--tls", "none"} + auth, false, false, {}},
        {"no STARTTLS, allowed", QStringList{"--tls", "none"} + auth, true, true, {"clear"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server(c.server);
        ASSERT_GT(server.port, 0);
        SmtpSettings s = settingsFor(server, SmtpSecurity::None);
        s.authenticate = true;
        s.user = QStringLiteral("sender");
        s.password = Password;
        s.caFile = server.caFile();
        Session session(s);
        QStringList asked;
        QObject::connect(&session.transport, &SmtpTransport::clearPasswordAsked,
                         [&](const QString& host) {
                             asked << host;
                             session.transport.answerClearPassword(c.answer.value_or(false));
                         });
        const auto [ok, why] = session.send(message(QStringLiteral("login")));
        EXPECT_EQ(ok, c.sent) << why.toStdString();
        EXPECT_EQ(asked, c.answer ? QStringList{"127.0.0.1"} : QStringList());
        EXPECT_EQ(server.message(1).has_value(), c.sent);
        EXPECT_EQ(server.logins(), c.logins);
        if (!ok) {
            EXPECT_EQ(why, QStringLiteral("Not sent: 127.0.0.1 offers no encryption, and your "
                                          "password may not go there unencrypted."));
        } else {
            // Asked once: the next message on a new connection goes on.
            session.transport.disconnectFromHost();
            const auto [again, whyAgain] = session.send(message(QStringLiteral("again")));
            EXPECT_TRUE(again) << whyAgain.toStdString();
            EXPECT_EQ(asked.size(), c.answer ? 1 : 0);
        }
        for (const QString& said : session.statuses)
            EXPECT_FALSE(said.contains(Password));
    }
}

TEST(SmtpTransport, ALoginTheServerDoesNotOfferIsSkippedAndSaidSo) {
    SmtpServer server({}); // no AUTH offered in clear
    ASSERT_GT(server.port, 0);
    SmtpSettings s = settingsFor(server, SmtpSecurity::None);
    s.authenticate = true;
    s.user = QStringLiteral("sender");
    s.password = Password;
    Session session(s);
    const auto [ok, why] = session.send(message(QStringLiteral("anonymous")));
    EXPECT_TRUE(ok) << why.toStdString();
    EXPECT_TRUE(session.statuses.contains(
        QStringLiteral("Not logged in: 127.0.0.1 offers no login (AUTH).")))
        << session.statuses.join('|').toStdString();
}

} // namespace

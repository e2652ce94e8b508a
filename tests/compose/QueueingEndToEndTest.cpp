// A message composed in the real main window, queued into the Outbox and
// sent from there to a real SMTP server.

#include "../mail/ParsedMail.h"
#include "../outbox/SmtpServer.h"
#include "../store/StoreFixture.h"
#include "Controls.h"
#include "ScriptedPrompter.h"
#include "TestComments.h"
#include "WaitFor.h"

#include "accounts/AccountTable.h"
#include "addressbook/RecipientPicker.h"
#include "app/ImageTabs.h"
#include "app/MainWindow.h"
#include "app/SendCommands.h"
#include "compose/ComposePage.h"
#include "document/ImageTab.h"
#include "mail/RecipientFields.h"
#include "outbox/CurlSmtpTransport.h"
#include "outbox/MailboxSender.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"
#include "settings/PreferencesDialog.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QtTest/QTest>

#include <functional>
#include <optional>

namespace {

// open reports success without opening anything.
class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

class QueueingEndToEnd : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        prefs.UseDefaultEmailClient = false;
        // The archive is built without compression.
        prefs.Format = ArchiveFormat::NoCompression;
        MainWindow::Services services{prompter,    prefs, shell,
                                      HelpLinks{}, {},    tempFolder() + QLatin1Char('/')};
        services.dataModule = dm.get();
        main = std::make_unique<MainWindow>(services);
        main->show();
        EmailAccount account;
        account.FromName = QStringLiteral("Ann Lee");
        account.FromEmail = QStringLiteral("ann@example.org");
        account.SMTPServer = QStringLiteral("127.0.0.1");
        AccountTable& accounts = main->properties().accounts();
        accounts.clear();
        accounts.append(QStringLiteral("Work"), account);
        accounts.select(0);
    }

    // Opens one small JPEG as an image tab, so that sendImages has something to send.
    void addPicture() {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString file = path(QStringLiteral("shot.jpg"));
        ASSERT_TRUE(picture.save(file, "JPG"));
        ASSERT_TRUE(main->tabs().addImageTab(file));
    }

    void setSender(const QString& name, const QString& address) {
        AccountTable& accounts = main->properties().accounts();
        // The current account is copied and only its name and address change; the server is kept.
        // The table is cleared and refilled, so it holds just this one selected account.
        EmailAccount account = accounts.current();
        account.FromName = name;
        account.FromEmail = address;
        accounts.clear();
        accounts.append(QStringLiteral("Work"), account);
        accounts.select(0);
    }

    // Sends one message of the Outbox to the server: ok, or why not.
    std::pair<bool, QString> sendQueued(const SmtpServer& server, qint64 id) {
        // A new transport is built for each call, pointing at the test server's port without
        // encryption.
        CurlSmtpTransport transport;
        SmtpSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = server.port;
        settings.security = SmtpSecurity::None;
        transport.setSettings(settings);
        MailboxSender sender(*dm, transport);
        std::optional<std::pair<bool, QString>> outcome;
        // MailboxSender emits done once the send of that Outbox row has ended; its result is
        // stored here.
        QObject::connect(&sender, &MailboxSender::done, [&](bool ok, const QString& why) {
            outcome = {ok, why};
        });
        sender.send(id);
        // The wait gives up after 60000 ms. The result then reads false with "timed out".
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, "the send's end", 60000));
        return outcome.value_or(std::pair{false, QStringLiteral("timed out")});
    }

    QList<qint64> outbox() {
        QList<qint64> ids;
        // Collects the IDs of the messages left in the Outbox.
        for (const MessageRow& row : dm->messages(Mailbox::Outbox))
            ids << row.ID;
        return ids;
    }

    ScriptedPrompter prompter;
    Preferences prefs;
    NullShell shell;
    std::unique_ptr<MainWindow> main;
};

TEST_F(QueueingEndToEnd, EachAddressOfATypedListIsOneRcptTo) {
    SmtpServer server({});
    ASSERT_GT(server.port, 0);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString file = path(QStringLiteral("shot.jpg"));
    ASSERT_TRUE(picture.save(file, "JPG"));
    ASSERT_TRUE(main->tabs().addImageTab(file));

    QTest::keyClicks(control<QLineEdit>(main->compose(), "edRecipients"),
                     "a@example.org; b@example.org");
    // The argument 2 is the same one the next test marks as "Current".
    main->sending().sendImages(2);
    // No question or notice may come up. Any text shown would be printed with the failure.
    EXPECT_TRUE(prompter.asked().empty()) << prompter.texts().join(' ').toStdString();
    const QList<qint64> queued = outbox();
    ASSERT_EQ(queued.size(), 1);

    const auto [sent, why] = sendQueued(server, queued[0]);
    ASSERT_TRUE(sent) << why.toStdString();

    // The envelope: MAIL FROM, then one line per RCPT TO.
    EXPECT_EQ(server.envelope(1),
              (QStringList{"ann@example.org", "a@example.org", "b@example.org"}));
    // A message that was sent no longer stays in the Outbox.
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(QueueingEndToEnd, TheBodyHoldsTheCommentsOfThePictureSentAlone) {
    SmtpServer server({});
    ASSERT_GT(server.port, 0);
    const char* notes[] = {"Salary table of the first picture", "Button misplaced here"};
    for (int i = 0; i < 2; ++i) {
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString file = path(QStringLiteral("shot%1.jpg").arg(i));
        ASSERT_TRUE(picture.save(file, "JPG"));
        ASSERT_TRUE(main->tabs().addImageTab(file));
        CommentRecord comment = linkedRecord(150, 40, 40, 200, QSize(140, 90));
        comment.Text = QLatin1String(notes[i]);
        // Each tab gets its own comment, with a different note.
        main->tabs().at(i)->appendComment(comment);
    }
    // Tab 1 is made current, so only the second picture and its note should be sent.
    main->tabs().activate(1);
    QTest::keyClicks(control<QLineEdit>(main->compose(), "edRecipients"), "a@example.org");
    main->sending().sendImages(2); // "Current"
    const QList<qint64> queued = outbox();
    ASSERT_EQ(queued.size(), 1);
    const auto [ok, why] = sendQueued(server, queued[0]);
    ASSERT_TRUE(ok) << why.toStdString();
    // Message 1 is the first one the server received in this test.
    const ParsedMail mail = parseMail(server.message(1).value_or(QByteArray()));
    ASSERT_TRUE(mail.ok) << mail.error.toStdString();
    EXPECT_TRUE(mail.body().contains(QLatin1String(notes[1]))) << mail.body().toStdString();
    EXPECT_FALSE(mail.body().contains(QLatin1String(notes[0]))) << mail.body().toStdString();
}

// However the recipients came into the fields (typed, pasted, or as the
// picker writes a contact whose name was made to look like more people),
// the server sees exactly the people the fields show, and the account's
// name never changes the sender.
TEST_F(QueueingEndToEnd, TheEnvelopeHoldsExactlyThePeopleOfTheFields) {
    const QString closing = QStringLiteral("Alice Smith\"") + QString(40, QLatin1Char(' ')) +
                            QStringLiteral("<mallory@evil.example>, \"Alice Smith");
    struct Case {
        const char* name;
        std::function<void(ComposePage&)> fill;
        QStringList envelope;
    };
    const Case cases[] = {
        {"typed",
         [](ComposePage& page) {
             QTest::keyClicks(control<QLineEdit>(page, "edRecipients"), "a@example.org");
             QTest::keyClicks(control<QLineEdit>(page, "edCCRecipients"), "c@example.org");
         },
         {"ann@example.org", "a@example.org", "c@example.org"}},
        {"pasted with line breaks",
         [](ComposePage& page) {
             QGuiApplication::clipboard()->setText(
                 "a@example.org\r\nRCPT TO:<x@evil.example>\r\nDATA\r\n");
             control<QLineEdit>(page, "edRecipients")->paste();
             QGuiApplication::clipboard()->setText("c@example.org\r\n");
             control<QLineEdit>(page, "edCCRecipients")->paste();
         },
         // The pasted lines are three pieces; "DATA" is no address and is
         // dropped by the resolution, the others are what the field shows.
         {"ann@example.org", "a@example.org", "x@evil.example", "c@example.org"}},
        {"picked contact",
         [closing](ComposePage& page) {
             // Written the way the picker writes a chosen contact.
             control<QLineEdit>(page, "edRecipients")
                 ->setText(RecipientFields::entry(closing, QStringLiteral("alice@example.org")));
         },
         {"ann@example.org", "alice@example.org"}},
    };
    setSender(QStringLiteral("Pat <boss@corp.example>"), QStringLiteral("ann@example.org"));
    prefs.AddNewContactsToPVAB = false;
    // Resolution accepts the fields as they stand, without a dialog.
    main->compose().picker().setPickerRunner([] { return int(QDialog::Accepted); });
    SmtpServer server({});
    ASSERT_GT(server.port, 0);
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPicture();
        // Each case adds a fresh picture and empties all three fields, so nothing carries over
        // from the case before.
        for (const char* field : {"edRecipients", "edCCRecipients", "edBCCRecipients"})
            control<QLineEdit>(main->compose(), field)->clear();
        c.fill(main->compose());
        main->sending().sendImages(2);
        const QList<qint64> queued = outbox();
        ASSERT_EQ(queued.size(), 1) << prompter.texts().join(' ').toStdString();
        const auto [ok, why] = sendQueued(server, queued[0]);
        ASSERT_TRUE(ok) << why.toStdString();
        // The server numbers its sessions from 1, so sent picks this case's envelope and message.
        ++sent;
        EXPECT_EQ(server.envelope(sent), c.envelope);
        const QByteArray message = server.message(sent).value_or(QByteArray());
        EXPECT_TRUE(message.startsWith("From: \"Pat <boss@corp.example>\" <ann@example.org>\r\n"))
            << message.left(200).toStdString();
    }
}

// A sender or recipient the grammar refuses is named, and nothing is queued
// or sent: from the account (an import, or a settings file), or from a
// stored message.
TEST_F(QueueingEndToEnd, ARefusedAddressIsNamedAndNeverQueuedOrSent) {
    addPicture();
    QTest::keyClicks(control<QLineEdit>(main->compose(), "edRecipients"), "a@example.org");
    // The sender address holds CR LF followed by an RCPT command line.
    setSender(QStringLiteral("Ann"), QStringLiteral("ann@example.org\r\nRCPT TO:<x@evil.example>"));
    main->sending().sendImages(2);
    ASSERT_EQ(prompter.texts().size(), 1);
    // The message shows the address with its breaks written as the escapes \r\n, so the notice
    // stays on one line.
    EXPECT_EQ(prompter.texts()[0],
              QStringLiteral("The sender address \"ann@example.org\\r\\nRCPT "
                             "TO:<x@evil.example>\" cannot be used: it holds a line break."));
    EXPECT_TRUE(outbox().isEmpty());

    // A message stored before, or by hand, with a line break in its list.
    MailMessage stored;
    // The stored message is well formed when it goes in.
    stored.From = {QStringLiteral("Ann"), QStringLiteral("ann@example.org")};
    stored.Recipients = {{{}, QStringLiteral("a@example.org")}};
    stored.Body = {QStringLiteral("Hello")};
    const StoreResult queued = dm->storeMessage(Mailbox::Outbox, stored);
    ASSERT_TRUE(queued) << queued.error.toStdString();
    // The CC column is then overwritten directly in SQL, which goes around storeMessage, so the
    // line break only shows up when the message is sent.
    SqliteStatement st(dm->connection().handle(), "UPDATE Outbox SET CC = ?1 WHERE ID = ?2");
    st.bind(1, QStringLiteral("c@example.org\r\nRCPT TO:<x@evil.example>"));
    st.bind(2, queued.id);
    ASSERT_TRUE(st.run());
    SmtpServer server({});
    const auto [ok, why] = sendQueued(server, queued.id);
    EXPECT_FALSE(ok);
    // The send is refused before anything reaches the server. The message stays in the Outbox, and
    // the reason names the escaped address.
    EXPECT_TRUE(why.startsWith(QStringLiteral("Not sent: The recipient address "
                                              "\"c@example.org\\r\\nRCPT")))
        << why.toStdString();
    EXPECT_FALSE(server.message(1).has_value());
    EXPECT_EQ(outbox(), QList<qint64>{queued.id});
}

// A lone CR or LF in a stored body goes out as CR LF: the server never
// meets a "\r.\r\n" that could end the data early, and reads every line.
TEST_F(QueueingEndToEnd, ALoneCrInTheBodyCannotEndTheData) {
    MailMessage stored;
    stored.From = {QStringLiteral("Ann"), QStringLiteral("ann@example.org")};
    stored.Recipients = {{{}, QStringLiteral("a@example.org")}};
    // The first body line holds lone CRs around a "." line. The second holds a lone LF.
    stored.Body = {QStringLiteral("one\r.\rMAIL FROM:<x@evil.example>"),
                   QStringLiteral("two\nthree")};
    const StoreResult queued = dm->storeMessage(Mailbox::Outbox, stored);
    ASSERT_TRUE(queued) << queued.error.toStdString();
    SmtpServer server({});
    const auto [ok, why] = sendQueued(server, queued.id);
    ASSERT_TRUE(ok) << why.toStdString();
    EXPECT_EQ(server.envelope(1), (QStringList{"ann@example.org", "a@example.org"}));
    const QByteArray message = server.message(1).value_or(QByteArray());
    // Every lone CR or LF comes out as CR LF, and the body lines are joined with CR LF. The server
    // still reads the "." line and the MAIL FROM line as body text, and no second message appears.
    EXPECT_TRUE(message.endsWith("\r\n\r\none\r\n.\r\nMAIL FROM:<x@evil.example>\r\ntwo\r\n"
                                 "three\r\n"))
        << message.toStdString();
    EXPECT_FALSE(server.message(2).has_value());
}

// An address that cannot be sent to stops the queueing where the picker is
// cancelled: nothing is packed or stored.
TEST_F(QueueingEndToEnd, AnInvalidAddressQueuesNothing) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString file = path(QStringLiteral("shot.jpg"));
    ASSERT_TRUE(picture.save(file, "JPG"));
    ASSERT_TRUE(main->tabs().addImageTab(file));
    // "broken" is not an address, and the picker is rejected.
    QTest::keyClicks(control<QLineEdit>(main->compose(), "edRecipients"), "a@example.org; broken");
    prefs.AddNewContactsToPVAB = false;
    main->compose().picker().setPickerRunner([] { return int(QDialog::Rejected); });
    main->sending().sendImages(2);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].startsWith("There was one invalid email address detected."));
    EXPECT_TRUE(outbox().isEmpty());
    // PV_ZIP stays empty: no archive was built before the queueing stopped.
    EXPECT_TRUE(QDir(tempFolder() + QStringLiteral("/PV_ZIP")).isEmpty());
}

// The transport's own guard, for whatever reaches it past the grammar: an
// envelope address with a line break or NUL fails that send alone.
TEST(EnvelopeGuard, AnAddressWithALineBreakOrNulIsNeverSent) {
    SmtpServer server({});
    ASSERT_GT(server.port, 0);
    CurlSmtpTransport transport;
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port;
    settings.security = SmtpSecurity::None;
    transport.setSettings(settings);
    QList<std::pair<bool, QString>> outcomes;
    QObject::connect(&transport, &SmtpTransport::finished, [&](bool ok, const QString& why) {
        outcomes << std::pair{ok, why};
    });
    const QByteArray message = "Subject: x\r\n\r\nHello\r\n";
    const QString injected = QStringLiteral("a@example.org>\r\nRCPT TO:<x@evil.example");
    // The first four envelopes carry a CR LF in the sender, a CR LF in the second recipient, an
    // LF, and a NUL. Only the fifth is well formed.
    const SmtpEnvelope envelopes[] = {
        {injected, {QStringLiteral("b@example.org")}},
        {QStringLiteral("a@example.org"), {QStringLiteral("b@example.org"), injected}},
        {QStringLiteral("a@example.org"), {QStringLiteral("b@example.org\nDATA")}},
        {QStringLiteral("a@example.org"), {QStringLiteral("b@example.org") + QChar(0)}},
        {QStringLiteral("a@example.org"), {QStringLiteral("b@example.org")}},
    };
    for (const SmtpEnvelope& envelope : envelopes) {
        // The count is taken before each send, so the wait ends on this send's own finished
        // signal.
        const qsizetype before = outcomes.size();
        transport.send(envelope, message);
        ASSERT_TRUE(waitUntil([&] { return outcomes.size() > before; }, "the send's end", 60000));
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(outcomes[i].first) << i;
        EXPECT_TRUE(outcomes[i].second.startsWith(QStringLiteral("Not sent: the address \"")))
            << outcomes[i].second.toStdString();
        // The reason quotes the address without any raw line feed.
        EXPECT_FALSE(outcomes[i].second.contains(QLatin1Char('\n')));
    }
    EXPECT_TRUE(outcomes[4].first) << outcomes[4].second.toStdString();
    // The first envelope the server records belongs to the fifth send, and no second message
    // follows.
    EXPECT_EQ(server.envelope(1), (QStringList{"a@example.org", "b@example.org"}));
    EXPECT_FALSE(server.message(2).has_value());
}

} // namespace

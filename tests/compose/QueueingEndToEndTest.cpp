// A message composed in the real main window, queued into the Outbox and
// sent from there to a real SMTP server.

#include "../outbox/SmtpServer.h"
#include "../store/StoreFixture.h"
#include "Controls.h"
#include "ScriptedPrompter.h"
#include "WaitFor.h"

#include "accounts/AccountTable.h"
#include "addressbook/RecipientPicker.h"
#include "app/ImageTabs.h"
#include "app/MainWindow.h"
#include "app/SendCommands.h"
#include "compose/ComposePage.h"
#include "outbox/CurlSmtpTransport.h"
#include "outbox/MailboxSender.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"
#include "settings/PreferencesDialog.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QtTest/QTest>

#include <optional>

namespace {

class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

class QueueingEndToEnd : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        prefs.UseDefaultEmailClient = false;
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

    QList<qint64> outbox() {
        QList<qint64> ids;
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
    main->sending().sendImages(2);
    EXPECT_TRUE(prompter.asked().empty()) << prompter.texts().join(' ').toStdString();
    const QList<qint64> queued = outbox();
    ASSERT_EQ(queued.size(), 1);

    CurlSmtpTransport transport;
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port;
    settings.security = SmtpSecurity::None;
    transport.setSettings(settings);
    MailboxSender sender(*dm, transport);
    std::optional<std::pair<bool, QString>> outcome;
    QObject::connect(&sender, &MailboxSender::done, [&](bool ok, const QString& why) {
        outcome = {ok, why};
    });
    sender.send(queued[0]);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, "the send's end", 60000));
    ASSERT_TRUE(outcome->first) << outcome->second.toStdString();

    // The envelope: MAIL FROM, then one line per RCPT TO.
    EXPECT_EQ(server.envelope(1),
              (QStringList{"ann@example.org", "a@example.org", "b@example.org"}));
    EXPECT_TRUE(outbox().isEmpty());
}

// An address that cannot be sent to stops the queueing where the picker is
// cancelled: nothing is packed or stored.
TEST_F(QueueingEndToEnd, AnInvalidAddressQueuesNothing) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString file = path(QStringLiteral("shot.jpg"));
    ASSERT_TRUE(picture.save(file, "JPG"));
    ASSERT_TRUE(main->tabs().addImageTab(file));
    QTest::keyClicks(control<QLineEdit>(main->compose(), "edRecipients"), "a@example.org; broken");
    prefs.AddNewContactsToPVAB = false;
    main->compose().picker().setPickerRunner([] { return int(QDialog::Rejected); });
    main->sending().sendImages(2);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].startsWith("There was one invalid email address detected."));
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_TRUE(QDir(tempFolder() + QStringLiteral("/PV_ZIP")).isEmpty());
}

} // namespace

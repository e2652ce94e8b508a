/*
 * Tests open the Outbox and Sent Items windows against the fixture's store, a scripted prompter
 * and a fake transport. They press controls found by object name, then check the store, the
 * transport, the status log, the prompts and the saved settings. host() builds the MailboxHost a
 * window takes: the store, the prompter and the sending flag it sets and clears, plus account,
 * settings, transport and connectivity callbacks that read this fixture's fields. The transport
 * factory keeps a raw pointer to the last transport made, so tests can hold, release or inspect
 * it. waitIdle waits for sending to clear and Close to be enabled, and results are read after
 * that.
 */
#include "outbox/FakeSmtpTransport.h"
#include "outbox/MailboxModel.h"
#include "outbox/OutboxWindow.h"
#include "outbox/SentItemsWindow.h"

#include "AccessibleNames.h"
#include "Controls.h"
#include "MailboxFixture.h"
#include "ScriptedPrompter.h"
#include "WaitFor.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

class MailboxWindowTest : public MailboxFixture {
protected:
    void SetUp() override {
        MailboxFixture::SetUp();
        // The settings file sits in the fixture's root folder, so every window in a test reads and
        // writes the same file.
        settings = std::make_unique<QSettings>(m_root.filePath(QStringLiteral("settings.ini")),
                                               QSettings::IniFormat);
        settings->setValue(QStringLiteral("Common/Marker"), 1); // the key exists
        // The password is given so a test can check that it reaches the transport but never the
        // status log.
        account.SMTPServer = QStringLiteral("mail.example.org");
        account.SMTPPassword = QStringLiteral("pa55-w0rd");
        account.SMTPAuthenticate = true;
    }

    MailboxHost host() {
        // The remaining members start empty and are filled below.
        MailboxHost h{*dm, prompter, sending, {}, {}, {}, {}, {}, {}, {}};
        h.account = [this] { return account; };
        h.settings = settings.get();
        // The window owns the transport it asks for; transport only points at the latest one.
        h.makeTransport = [this] {
            auto t = std::make_unique<FakeSmtpTransport>();
            transport = t.get();
            return t;
        };
        // The host name is ignored; online alone decides.
        h.isConnected = [this](const QString&) { return online; };
        return h;
    }
    template <class Window> std::unique_ptr<Window> open() {
        auto w = std::make_unique<Window>(host());
        w->show();
        return w;
    }
    static QToolButton* button(const MailboxWindow& w, const char* name) {
        return control<QToolButton>(w, QLatin1String(name));
    }
    static QTableView* list(const MailboxWindow& w) {
        return control<QTableView>(w, QStringLiteral("StringGrid1"));
    }
    // Close is checked as well as sending, so the window has finished its own end-of-send work
    // before a test reads it.
    bool waitIdle(MailboxWindow& w) {
        return waitUntil([&] { return !sending && button(w, "bnClose")->isEnabled(); },
                         "the send's end");
    }
    // The status text split on newlines, so a log ending in a newline gives an empty last entry.
    QStringList log(MailboxWindow& w) {
        return control<QPlainTextEdit>(w, QStringLiteral("mmStatus"))
            ->toPlainText()
            .split(QLatin1Char('\n'));
    }
    // IDs in the model's current row order, which reflects any sort.
    QList<qint64> listed(MailboxWindow& w) {
        QList<qint64> out;
        for (int r = 0; r < w.model().rowCount(); ++r)
            out << w.model().idAt(r);
        return out;
    }
    // Each point is 5 pixels into a section at half the header's height. Different pressOn and
    // releaseOn give a drag, not a click.
    void clickHeader(MailboxWindow& w, int pressOn, int releaseOn) {
        QHeaderView* header = list(w)->horizontalHeader();
        const auto at = [header](int c) {
            return QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2);
        };
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at(pressOn));
        QTest::mouseMove(header->viewport(), at(releaseOn));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at(releaseOn));
    }

    ScriptedPrompter prompter;
    bool sending = false;
    bool online = true;
    EmailAccount account;
    // Set when a window opens; it is owned by that window.
    FakeSmtpTransport* transport = nullptr;
    std::unique_ptr<QSettings> settings;
};

TEST_F(MailboxWindowTest, AnEmptyOutboxShowsOneEmptyRowAndItsCommandsDoNothing) {
    auto w = open<OutboxWindow>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Manage Outbox"));
    // An empty mailbox still shows one empty row, so the commands below act on a row with no
    // message.
    EXPECT_EQ(w->model().rowCount(), 1);
    for (const char* name : {"bnSend", "bnSendAll", "bnDelete", "bnNext", "bnLast"})
        button(*w, name)->click();
    // Processing events lets any queued work from the clicks run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sending);
    EXPECT_TRUE(transport->sent().isEmpty());
    EXPECT_TRUE(prompter.asked().empty());
    // Every control has an accessible name.
    EXPECT_EQ(AccessibleNames::nameless(w.get()), "");
}

TEST_F(MailboxWindowTest, SendAllLogsEachMoveAndCloseCancelsASendUnderWay) {
    const QList<qint64> queued{queue(Mailbox::Outbox, "one", 1), queue(Mailbox::Outbox, "two", 2),
                               queue(Mailbox::Outbox, "three", 3)};
    auto w = open<OutboxWindow>();
    // The account's password reaches the transport's settings.
    EXPECT_EQ(transport->settings().password, account.SMTPPassword);
    transport->setHold(true);
    button(*w, "bnSendAll")->click();
    EXPECT_TRUE(sending);
    ASSERT_TRUE(waitUntil([&] { return transport->holding(); }, "the first message under way"));
    EXPECT_TRUE(button(*w, "bnCancel")->isEnabled());
    EXPECT_TRUE(button(*w, "bnClose")->isEnabled());
    // A click while sending starts nothing; three messages sent in the end confirms it.
    button(*w, "bnSend")->click(); // no second send
    transport->setHold(false);
    transport->release();
    ASSERT_TRUE(waitIdle(*w));

    EXPECT_EQ(ids(Mailbox::Sent), queued);
    EXPECT_EQ(transport->sent().size(), 3);
    // Once the outbox is empty, the refilled list shows its one empty row.
    EXPECT_EQ(w->model().rowCount(), 1) << "the list refilled";
    const QStringList lines = log(*w);
    EXPECT_EQ(lines.filter(QStringLiteral("Moved to \"Sent Items\"")).size(), 3);
    EXPECT_EQ(lines.last(), QString());
    EXPECT_FALSE(lines.join(QLatin1Char(' ')).contains(account.SMTPPassword));
    // The progress bar ends full.
    EXPECT_EQ(control<QProgressBar>(*w, QStringLiteral("RzProgressBar1"))->value(), 100);
    EXPECT_TRUE(prompter.asked().empty());

    // Close during a send: it is cancelled, and the window goes without a
    // word once it has ended.
    const qint64 next = queue(Mailbox::Outbox, "four", 4);
    // Hiding and showing again rereads the list, so the new message is listed.
    w->hide(); // shown again, the list read anew
    w->show();
    transport->setHold(true);
    button(*w, "bnSend")->click();
    ASSERT_TRUE(waitUntil([&] { return transport->holding(); }, "the send under way"));
    // Close during a send cancels it. The window hides once the send has ended, without a prompt,
    // and the message stays in Outbox.
    button(*w, "bnClose")->click();
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }, "the window closed"));
    EXPECT_FALSE(sending);
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{next});
}

TEST_F(MailboxWindowTest, FailuresAndRefusalsAreShownAndLoseNothing) {
    const QList<qint64> queued{queue(Mailbox::Outbox, "one", 1), queue(Mailbox::Outbox, "two", 2),
                               queue(Mailbox::Outbox, "three", 3)};
    auto w = open<OutboxWindow>();
    // Offline, Send All only prompts and does not start a send.
    online = false;
    button(*w, "bnSendAll")->click();
    EXPECT_EQ(prompter.texts(), QStringList{"You need to be connected to send emails."});
    EXPECT_FALSE(sending);

    online = true;
    // The second message is refused, so the first moves and the rest stay.
    transport->setReplies({QString(), QStringLiteral("421 closing the connection")});
    button(*w, "bnSendAll")->click();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("421 closing the connection"));
    EXPECT_EQ(ids(Mailbox::Sent), queued.mid(0, 1));
    EXPECT_EQ(ids(Mailbox::Outbox), queued.mid(1));
    // After the failure, the list is refilled with what is left in Outbox.
    EXPECT_EQ(listed(*w), queued.mid(1));
    // Cancel is enabled only while a send is under way.
    EXPECT_FALSE(button(*w, "bnCancel")->isEnabled());

    // Cancel during the send of the current message.
    transport->setHold(true);
    // Send acts on the current message only.
    button(*w, "bnSend")->click();
    ASSERT_TRUE(waitUntil([&] { return transport->holding(); }, "the send under way"));
    button(*w, "bnCancel")->click();
    ASSERT_TRUE(waitIdle(*w));
    // Cancelling shows the sender's cancel text through the prompter.
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Sending was cancelled."));
    EXPECT_EQ(ids(Mailbox::Outbox), queued.mid(1));
    for (qint64 id : queued)
        EXPECT_EQ(dm->messageAttachments(id).size(), 1);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(MailboxWindowTest, APasswordTheKeyringKeptIsTheSendErrorAndNoLoginIsTried) {
    const qint64 id = queue(Mailbox::Outbox, "one", 1);
    account.SMTPUser = QStringLiteral("ann");
    account.SMTPPassword.clear();
    // An unread password is reported with the account's keyring text instead of a login attempt,
    // so no connection is made.
    account.passwordNotRead = true;
    auto w = open<OutboxWindow>();
    button(*w, "bnSend")->click();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(prompter.texts().last(), account.keyringFaultText());
    EXPECT_TRUE(prompter.texts().last().contains(QStringLiteral("Unlock the keyring")));
    EXPECT_EQ(transport->connections(), 0);
    EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{id});
}

TEST_F(MailboxWindowTest, HeaderClicksSortAndTheOrderAndLayoutSurviveReopening) {
    const qint64 b = queue(Mailbox::Outbox, "beta", 1);
    const qint64 a = queue(Mailbox::Outbox, "alpha", 2);
    const qint64 c = queue(Mailbox::Outbox, "gamma", 3);
    auto w = open<OutboxWindow>();
    // Pressing on one header and releasing on another is a drag, and sorting stays off.
    clickHeader(*w, MailboxModel::From, MailboxModel::To);
    EXPECT_EQ(w->model().sortState(), 0) << "pressed on one header, released on another";
    // Sorting by subject gives alpha, beta, gamma, that is a, b, c.
    clickHeader(*w, MailboxModel::Subject, MailboxModel::Subject);
    EXPECT_EQ(listed(*w), (QList<qint64>{a, b, c}));
    // "Next" goes by table order, not by the list.
    w->selectRow(w->model().rowOf(b));
    w->showNext();
    EXPECT_EQ(w->selectedId(), a);
    // The label counts in table order: a is the second of three queued, so "2 of 3".
    EXPECT_EQ(control<QLabel>(*w, QStringLiteral("lblRecord"))->text(), QStringLiteral("2 of 3"));

    // The Outbox window saves its splitter, column widths and fields under the SentForm keys and
    // its sort under OutboxFormSortColumn. The OutBoxForm splitter key stays absent until the Sent
    // Items window closes.
    list(*w)->setColumnWidth(MailboxModel::Subject, 222);
    w->setSplitterPosition(150);
    w->close();
    EXPECT_EQ(settings->value(QStringLiteral("Common/SentForm Splitter Position")).toInt(), 150);
    EXPECT_EQ(settings->value(QStringLiteral("Common/SentForm DBColumn Width 2")).toInt(), 222);
    EXPECT_EQ(settings->value(QStringLiteral("Common/SentForm DBColumn Field 2")).toString(),
              QStringLiteral("Subject"));
    EXPECT_EQ(settings->value(QStringLiteral("Common/OutboxFormSortColumn")).toInt(), 3);
    EXPECT_FALSE(settings->contains(QStringLiteral("Common/OutBoxForm Splitter Position")));

    // Reopening restores the sort, the Subject width and the splitter position from those keys.
    w = open<OutboxWindow>();
    EXPECT_EQ(listed(*w), (QList<qint64>{a, b, c}));
    EXPECT_EQ(list(*w)->columnWidth(MailboxModel::Subject), 222);
    EXPECT_EQ(control<QSplitter>(*w, QStringLiteral("RzSplitter1"))->sizes().value(0), 150);

    // The Sent Items window keeps its own under the other prefix.
    auto sent = open<SentItemsWindow>();
    // The Sent Items window has no saved width yet, so Subject starts at 300.
    EXPECT_EQ(list(*sent)->columnWidth(MailboxModel::Subject), 300);
    sent->close();
    EXPECT_TRUE(settings->contains(QStringLiteral("Common/OutBoxForm Splitter Position")));
    EXPECT_TRUE(settings->contains(QStringLiteral("Common/SentFormSortColumn")));
}

TEST_F(MailboxWindowTest, DeleteAndDoubleClickActOnTheSelectedMessage) {
    const qint64 a = queue(Mailbox::Outbox, "one", 1);
    const qint64 b = queue(Mailbox::Outbox, "two", 2);
    auto w = open<OutboxWindow>();
    std::optional<std::pair<Mailbox, qint64>> opened;
    // The opener receives the mailbox and the ID of the row that was double-clicked.
    w->setMessageOpener([&](Mailbox box, qint64 id) { opened = {box, id}; });
    w->selectRow(1);
    list(*w)->doubleClicked(w->model().index(1, 0));
    EXPECT_EQ(opened, (std::pair{Mailbox::Outbox, b}));
    // Delete removes the selected row, b, together with its attachments.
    button(*w, "bnDelete")->click();
    EXPECT_EQ(ids(Mailbox::Outbox), QList<qint64>{a});
    EXPECT_TRUE(dm->messageAttachments(b).isEmpty());
    w->setMessageOpener(nullptr);
    // With no opener set, a double click is ignored.
    list(*w)->doubleClicked(w->model().index(0, 0)); // nothing, no crash
}

TEST_F(MailboxWindowTest, SentItemsSendsAgainAndForwardsToPickedRecipients) {
    const qint64 id = queue(Mailbox::Sent, "report", 1);
    const QDateTime date = dm->message(Mailbox::Sent, id)->Date;
    auto w = open<SentItemsWindow>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sent Items"));
    EXPECT_EQ(AccessibleNames::nameless(w.get()), "");

    // In Sent Items, Send asks first; a No answer starts nothing.
    prompter.answer(Prompter::Answer::No);
    button(*w, "bnSend")->click();
    EXPECT_FALSE(sending);
    prompter.answer(Prompter::Answer::Yes);
    button(*w, "bnSend")->click();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(transport->sent().size(), 1);
    // Sending again keeps the row's Date.
    EXPECT_EQ(dm->message(Mailbox::Sent, id)->Date, date);

    // Ten entries of 30 characters, 309 with their commas: all are forwarded.
    QStringList entries;
    for (int i = 0; i < 10; ++i)
        entries
            << QStringLiteral("person%1@example.org").arg(i).leftJustified(30, QLatin1Char('x'));
    int picks = 0;
    // The first pick returns no To, which prompts that TO is not defined and reopens the picker.
    // The second pick returns all ten entries.
    w->setRecipientPicker([&](QStringList& to, QStringList&, QStringList&) {
        to = ++picks == 1 ? QStringList() : entries; // first without a To
        return true;
    });
    prompter.answer(Prompter::Answer::Yes);
    w->forwardCurrent();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(picks, 2);
    const QStringList texts = prompter.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Message recipients (\"TO\") not defined.")));
    // No prompt about a length limit appears for the 309 characters.
    EXPECT_TRUE(texts.filter(QStringLiteral("exceeds")).isEmpty());
    ASSERT_EQ(transport->sent().size(), 2);
    EXPECT_EQ(transport->sent().last().envelope.recipients.size(), 10);
    ASSERT_EQ(ids(Mailbox::Sent).size(), 2);
    EXPECT_EQ(dm->message(Mailbox::Sent, ids(Mailbox::Sent).last())->Subject,
              QStringLiteral("Fwd: report"));

    // A cancelled picker ends silently.
    w->setRecipientPicker([](QStringList&, QStringList&, QStringList&) { return false; });
    prompter.answer(Prompter::Answer::Yes);
    w->forwardCurrent();
    EXPECT_FALSE(sending);
    EXPECT_TRUE(button(*w, "bnClose")->isEnabled());
    EXPECT_EQ(transport->sent().size(), 2);
    // Every scripted answer was used, so the Yes above was asked for.
    EXPECT_TRUE(prompter.scriptUsedUp());
}

} // namespace

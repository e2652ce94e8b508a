/*
 * Drives ComposePage alone over a StoreFixture database. The Compose fixture builds its Host from
 * a scripted prompter, preferences, a two-account table and no system address book. It replaces
 * the picker dialog with a runner, so that tests answer the dialog without a modal loop, and a
 * later test does the same for the subject builder. The tests type or paste into the named line
 * edits and check the parsed recipient lists and the one-line cleaning of pasted breaks. They also
 * check resolution through the picker with its contact marks, the From list bound to AccountTable,
 * the subject builder's write-back into Preferences, the attachments list, and the width layout.
 */
#include "../mail/RecipientTextCases.h"
#include "../store/StoreFixture.h"
#include "AccessibleNames.h"
#include "Controls.h"
#include "ScriptedPrompter.h"

#include "accounts/AccountTable.h"
#include "addressbook/ContactStore.h"
#include "addressbook/RecipientPicker.h"
#include "addressbook/SystemAddressBook.h"
#include "common/SingleLineValidator.h"
#include "compose/AttachmentsDialog.h"
#include "compose/ComposeLayout.h"
#include "compose/ComposePage.h"
#include "mail/RecipientFields.h"
#include "settings/Preferences.h"
#include "subject/SubjectDialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// Only the name, address and server are set. The empty server given to "Home" makes that account
// count as not set up in FromListFollowsTheAccounts.
EmailAccount account(const QString& name, const QString& email, const QString& server) {
    EmailAccount a;
    a.FromName = name;
    a.FromEmail = email;
    a.SMTPServer = server;
    return a;
}

class Compose : public StoreFixture {
protected:
    void SetUp() override {
        // StoreFixture::SetUp has to run first, because the Host takes dm.get() and the page is
        // built from it.
        StoreFixture::SetUp();
        accounts.append("Work", account("Ann Lee", "ann@work.de", "smtp.work.de"));
        accounts.append("Home", account("Ann", "ann@home.de", ""));
        accounts.select(0);
        prefs.UseDefaultEmailClient = false;
        ComposePage::Host host{prompter, prefs, accounts, system, dm.get()};
        // The callback records whether the setup request was raised and forwarded at the moment
        // the preferences open. The test then checks that both are cleared once ensureAccountSetUp
        // returns.
        host.openPreferences = [this] {
            requestWhileOpen = page->accountSetupRequest() && forwardedRequest;
        };
        host.setAccountSetupRequest = [this](bool on) { forwardedRequest = on; };
        page = std::make_unique<ComposePage>(std::move(host));
        // The runner stands in for showing the picker: it copies the three lists the picker would
        // show and answers with pickerAnswer.
        page->picker().setPickerRunner([this] {
            pickerShown = page->picker().lists();
            return int(pickerAnswer);
        });
    }

    // The own address book in the store's file.
    ContactStore contacts() { return ContactStore(dm->connection()); }

    ScriptedPrompter prompter;
    Preferences prefs;
    AccountTable accounts;
    NoSystemAddressBook system;
    std::unique_ptr<ComposePage> page;
    QDialog::DialogCode pickerAnswer = QDialog::Accepted;
    // One list per field; index 0 holds the To entries, as ToButtonResolvesThroughThePicker
    // checks.
    std::array<QStringList, 3> pickerShown;
    bool forwardedRequest = false;
    bool requestWhileOpen = false;
};

TEST_F(Compose, TypedFieldsAreMirroredIntoTheMessage) {
    // The quoted name holds a comma yet stays one person. The non-ASCII domain comes back in its
    // ASCII-compatible form, "xn--bcher-kva.de".
    control<QLineEdit>(*page, "edRecipients")->setText(" \"Lee, Ann\" <ann@bücher.de>, bob@bc.de ");
    control<QLineEdit>(*page, "edBCCRecipients")->setText("c@bc.de");
    const MailAddressList to = page->recipients();
    ASSERT_EQ(to.size(), 2);
    EXPECT_EQ(to[0], (MailAddress{"Lee, Ann", "ann@xn--bcher-kva.de"}));
    EXPECT_EQ(to[1].address, QStringLiteral("bob@bc.de"));
    EXPECT_EQ(page->bccList().size(), 1);
    EXPECT_TRUE(page->ccList().isEmpty());
    // The subject field accepts at most 160 characters.
    EXPECT_EQ(control<QLineEdit>(*page, "edSubject")->maxLength(), 160);
}

TEST_F(Compose, ATeamOfTwelveTypedArrivesWhole) {
    QStringList team;
    for (int i = 1; i <= 12; ++i)
        team << QStringLiteral("firstname.lastname%1@engineering.example.com")
                    .arg(i, 2, 10, QLatin1Char('0'));
    const QString typed = team.join(QStringLiteral(", "));
    ASSERT_GT(typed.size(), 500);
    for (const char* name : {"edRecipients", "edCCRecipients", "edBCCRecipients"}) {
        auto* edit = control<QLineEdit>(*page, name);
        QTest::keyClicks(edit, typed);
        EXPECT_EQ(edit->text(), typed) << name;
    }
    for (const MailAddressList& list : {page->recipients(), page->ccList(), page->bccList()}) {
        ASSERT_EQ(list.size(), 12);
        EXPECT_EQ(list.last().address, team.last());
    }
}

class ComposeFieldText : public Compose, public testing::WithParamInterface<RecipientTextCase> {};

TEST_P(ComposeFieldText, EachFieldKeepsThePeopleTheGrammarReads) {
    // The same text goes into all three fields, and each must parse to exactly the people listed
    // in the shared grammar case.
    const QString text = QString::fromUtf8(GetParam().text);
    for (const char* name : {"edRecipients", "edCCRecipients", "edBCCRecipients"})
        control<QLineEdit>(*page, name)->setText(text);
    EXPECT_EQ(page->recipients(), GetParam().people);
    EXPECT_EQ(page->ccList(), GetParam().people);
    EXPECT_EQ(page->bccList(), GetParam().people);
}

INSTANTIATE_TEST_SUITE_P(Grammar, ComposeFieldText, testing::ValuesIn(recipientTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SingleLine, BreaksBecomeABlankOrASeparator) {
    using Breaks = SingleLineValidator::Breaks;
    struct Case {
        QString text;
        QString blank;
        QString list;
    };
    // Blank turns each run of breaks into one blank, and ListSeparator turns it into ", ", except
    // after a ";", which just gets a blank. Leading and trailing breaks vanish. U+2028, U+2029 and
    // U+0085 count as breaks. A tab becomes a blank, while NUL, DEL and U+0001 are dropped, so
    // "a\tb\0c\x7f\x01d" becomes "a bcd".
    const Case cases[] = {
        {"a\r\nb", "a b", "a, b"},
        {"a\rb\nc", "a b c", "a, b, c"},
        {"a\r\n\r\n\nb", "a b", "a, b"},
        {"\r\na\r\n", "a", "a"},
        {"a;\nb", "a; b", "a; b"},
        {QStringLiteral("a\u2028b\u2029c\u0085d"), "a b c d", "a, b, c, d"},
        {QStringLiteral("a\tb\0c\x7f\x01"
                        "d"),
         "a bcd", "a bcd"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SingleLineValidator::oneLine(c.text, Breaks::Blank), c.blank);
        EXPECT_EQ(SingleLineValidator::oneLine(c.text, Breaks::ListSeparator), c.list);
    }
}

TEST_F(Compose, PastedLineBreaksNeverReachTheFields) {
    struct Case {
        const char* field;
        QString pasted;
        QString expected;
    };
    const Case cases[] = {
        {"edRecipients", "a@bc.de\r\nRCPT TO:<evil@evil.example>\r\n",
         "a@bc.de, RCPT TO:<evil@evil.example>"},
        {"edCCRecipients", "a@bc.de\nb@bc.de", "a@bc.de, b@bc.de"},
        {"edBCCRecipients", "a@bc.de;\r\nb@bc.de", "a@bc.de; b@bc.de"},
        {"edSubject", "Hi\r\nBcc: x@evil.example", "Hi Bcc: x@evil.example"},
    };
    for (const Case& c : cases) {
        // Each field is checked on two paths: paste() appended after an existing "x", and
        // setText() on its own. Both paths must give one line.
        auto* edit = control<QLineEdit>(*page, c.field);
        edit->setText("x");
        // end(false) moves the cursor past the "x" without selecting it, so the paste appends
        // rather than replaces.
        edit->end(false);
        QGuiApplication::clipboard()->setText(c.pasted);
        edit->paste();
        EXPECT_EQ(edit->text(), "x" + c.expected) << c.field;
        edit->setText(c.pasted);
        EXPECT_EQ(edit->text(), c.expected) << c.field;
    }
    // Each pasted line is a recipient of its own, shown as it will be sent.
    EXPECT_EQ(page->recipients(),
              (MailAddressList{{"", "a@bc.de"}, {"RCPT TO:", "evil@evil.example"}}));
    // The subject uses the blank form, so the pasted line break becomes a space and no separator
    // is added.
    EXPECT_EQ(page->subject(), QStringLiteral("Hi Bcc: x@evil.example"));
}

TEST_F(Compose, ToButtonResolvesThroughThePicker) {
    prefs.AddNewContactsToPVAB = true;
    prompter.answer(Prompter::Answer::Yes);
    // The CC field's "wrong" is not an address. After the picker is accepted, CC comes back empty.
    control<QLineEdit>(*page, "edRecipients")->setText("a@bc.de, Bob <b@bc.de>");
    control<QLineEdit>(*page, "edCCRecipients")->setText("wrong");
    control<QPushButton>(*page, "btnTo")->click();
    // The picker is shown each typed address in the form "\"name\" <address>". A bare address uses
    // itself as the name.
    EXPECT_EQ(pickerShown[0], (QStringList{"\"a@bc.de\" <a@bc.de>", "\"Bob\" <b@bc.de>"}));
    // The accepted To text joins the entries with a comma and no blank.
    EXPECT_EQ(page->toText(), QStringLiteral("\"a@bc.de\" <a@bc.de>,\"Bob\" <b@bc.de>"));
    EXPECT_TRUE(page->ccText().isEmpty());
    EXPECT_EQ(page->recipients().size(), 2);
    EXPECT_EQ(page->recipients()[1], (MailAddress{"Bob", "b@bc.de"}));
    // AddNewContactsToPVAB and the scripted Yes add both addresses to the address book and mark
    // Bob as selected.
    EXPECT_EQ(contacts().contacts().size(), 2);
    EXPECT_TRUE(contacts().contactByName("Bob")->Selected);
    // The first question is the one answered Yes; the second is an information message.
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[1].kind, QStringLiteral("information"));

    // "New" forgets the message and the marks.
    control<QPlainTextEdit>(*page->bodyPage(), "Memo1")->setPlainText("Hello");
    control<QLineEdit>(*page, "edSubject")->setText("S");
    // newMessage empties the fields, the subject and the body, and clears the Selected marks in
    // the store.
    page->newMessage();
    EXPECT_TRUE(page->toText().isEmpty());
    EXPECT_TRUE(page->recipients().isEmpty());
    EXPECT_TRUE(page->subject().isEmpty());
    EXPECT_TRUE(page->bodyMemoLines().isEmpty());
    EXPECT_FALSE(contacts().contactByName("Bob")->Selected);
}

TEST_F(Compose, CancelledPickerLeavesTheFields) {
    pickerAnswer = QDialog::Rejected;
    prefs.AddNewContactsToPVAB = false;
    control<QLineEdit>(*page, "edRecipients")->setText("x@bc.de;");
    // A cancelled picker makes resolveRecipients return false and leaves the typed text as it was.
    // The trailing ";" still yields only one recipient.
    EXPECT_FALSE(page->resolveRecipients());
    EXPECT_EQ(page->toText(), QStringLiteral("x@bc.de;"));
    EXPECT_EQ(page->recipients().size(), 1);
}

TEST_F(Compose, FromListFollowsTheAccounts) {
    // One entry per account, written as "\"FromName\" <FromEmail>". The entry at the table's
    // selected index is current.
    page->reloadAccounts();
    ASSERT_EQ(control<QComboBox>(*page, "cbfrom")->count(), 2);
    EXPECT_EQ(control<QComboBox>(*page, "cbfrom")->itemText(1),
              QStringLiteral("\"Ann\" <ann@home.de>"));
    EXPECT_EQ(control<QComboBox>(*page, "cbfrom")->currentIndex(), 0);
    EXPECT_TRUE(control<QComboBox>(*page, "cbfrom")->isEnabled());
    // Choosing an entry in the combo box selects that account in the table.
    control<QComboBox>(*page, "cbfrom")->setCurrentIndex(1);
    EXPECT_EQ(accounts.selected(), 1);
    EXPECT_EQ(accounts.current().FromEmail, QStringLiteral("ann@home.de"));

    // The current account lacks its server: the preferences open for it.
    page->ensureAccountSetUp();
    EXPECT_TRUE(requestWhileOpen);
    EXPECT_FALSE(page->accountSetupRequest());
    EXPECT_FALSE(forwardedRequest);

    // With the system's default mail client in use, the From box is disabled.
    prefs.UseDefaultEmailClient = true;
    page->reloadAccounts();
    EXPECT_FALSE(control<QComboBox>(*page, "cbfrom")->isEnabled());
}

TEST(ComposeSubject, BuilderTakesTheStoredFormatAndGivesItBackOnOK) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    ScriptedPrompter prompter;
    Preferences prefs;
    prefs.DateFormat = 1;
    prefs.DateSeparator = 2;
    AccountTable accounts;
    NoSystemAddressBook system;
    SubjectDialog subject(prompter, settings);
    // No data module is given here, and the sixth Host member is the subject dialog the builder
    // uses.
    ComposePage::Host host{prompter, prefs, accounts, system, nullptr, &subject};
    ComposePage page(std::move(host));

    page.setSubjectRunner([&] {
        // The dialog must open showing the stored format and separator indices, 1 and 2.
        EXPECT_EQ(control<QComboBox>(subject, "cbDateFormat")->currentIndex(), 1);
        EXPECT_EQ(control<QComboBox>(subject, "cbDateSeparator")->currentIndex(), 2);
        control<QComboBox>(subject, "cbDateSeparator")->setCurrentIndex(3);
        return int(QDialog::Accepted);
    });
    control<QPushButton>(page, "btnSubject")->click();
    // Accepting writes the changed separator back into Preferences and copies the built subject
    // into the page.
    EXPECT_EQ(prefs.DateSeparator, 3);
    EXPECT_EQ(page.subject(), control<QLineEdit>(subject, "edSubject")->text());
    EXPECT_FALSE(page.subject().isEmpty());

    control<QLineEdit>(page, "edSubject")->setText("typed");
    page.setSubjectRunner([&] {
        control<QComboBox>(subject, "cbDateFormat")->setCurrentIndex(5);
        return int(QDialog::Rejected);
    });
    control<QPushButton>(page, "btnSubject")->click();
    // A rejected builder keeps the typed subject, and its change to the date format (5) does not
    // reach Preferences.
    EXPECT_EQ(page.subject(), QStringLiteral("typed"));
    EXPECT_EQ(prefs.DateFormat, 1);
}

TEST_F(Compose, CompleteAccountNeedsNoSetup) {
    page->ensureAccountSetUp();
    // "Work" is selected and has its server, so the preferences are not opened.
    EXPECT_FALSE(requestWhileOpen);
}

TEST_F(Compose, AttachmentsDialogListsEachFileOnce) {
    const QString report = writeFile("report.doc", 12345);
    const QString small = writeFile("small.txt", 512);
    const QString longName = path(QString(250, QLatin1Char('n')));
    int runs = 0;
    auto* view = control<QListWidget>(*page, "lvAttachments");
    auto* attach = control<QToolButton>(*page, "edAttachments");
    page->setAttachmentsRunner([&](AttachmentsDialog& dialog) {
        dialog.setFileChooser([&] {
            // The chooser returns the report twice, once in upper case, then a 250-character name,
            // then the small file. Only the report and the small file are listed, each once, and
            // the long name raises exactly one message.
            return QStringList{report, report.toUpper(), longName, small};
        });
        control<QPushButton>(dialog, "btnAdd")->click();
        ++runs;
        // The first run is accepted and keeps the files. The second is rejected and must leave the
        // list as it was.
        return int(runs == 1 ? QDialog::Accepted : QDialog::Rejected);
    });
    attach->click();
    EXPECT_EQ(page->attachmentListText(), report + ";" + small + ";");
    ASSERT_EQ(view->count(), 2);
    // 12345 bytes is shown as "12KB" (12345 / 1024 is about 12.06), and 512 bytes stays in bytes.
    EXPECT_EQ(view->item(0)->text(), QStringLiteral("report.doc (12KB)"));
    EXPECT_EQ(view->item(1)->text(), QStringLiteral("small.txt (512 bytes)"));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].startsWith("The length of filename \"nnnnnnnnnnnnnnnnnnnn..."));

    attach->click(); // Cancel keeps the list
    EXPECT_EQ(view->count(), 2);

    QFile::remove(small);
    // Rebuilding from the same list text reads each size again, so the removed file stays listed
    // but shows 0 bytes.
    page->setAttachmentListText(page->attachmentListText());
    EXPECT_EQ(view->item(1)->text(), QStringLiteral("small.txt (0 bytes)"));
}

TEST_F(Compose, RemovingFromTheAttachmentsDialog) {
    // The list text is a run of paths, each ended by ";". Removing row 0 leaves only the second
    // path with its ";".
    AttachmentsDialog dialog(prompter, "/a/x.txt;/b/y.txt;");
    control<QListWidget>(dialog, "lbFiles")->setCurrentRow(0);
    control<QPushButton>(dialog, "btnRemove")->click();
    EXPECT_EQ(dialog.listText(), QStringLiteral("/b/y.txt;"));
    EXPECT_EQ(AccessibleNames::nameless(&dialog), "");
}

TEST_F(Compose, LayoutSharesTheWidth) {
    page->resize(904, 160);
    page->show();
    const auto* label = control<QLabel>(*page, "lblAttachments");
    const auto* view = control<QListWidget>(*page, "lvAttachments");
    // For a width of 904, the attachment view and its 23-wide button take 307 columns ending 20
    // from the right, so viewLeft is 577. The view is 284 wide, the button sits at 861, and the
    // label ends 5 columns before the view.
    const ComposeLayout l = ComposeLayout::forWidth(904, 23, label->width(), 72);
    EXPECT_EQ(l.viewLeft, 904 - 307 - 20);
    EXPECT_EQ(view->x(), l.viewLeft);
    EXPECT_EQ(view->width(), 307 - 23);
    EXPECT_EQ(control<QToolButton>(*page, "edAttachments")->x(), 904 - 23 - 20);
    EXPECT_EQ(label->geometry().right() + 1, l.viewLeft - 5);
    // The CC field is 95% of the space between column 72 and labelLeft, truncated to a whole
    // pixel.
    EXPECT_EQ(control<QLineEdit>(*page, "edCCRecipients")->width(), int((l.labelLeft - 72) * 0.95));
    EXPECT_EQ(control<QComboBox>(*page, "cbfrom")->width(),
              control<QLineEdit>(*page, "edSubject")->width());
    EXPECT_EQ(AccessibleNames::nameless(page.get()), "");
}

} // namespace

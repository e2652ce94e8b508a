/*
 * Tests ComposePage, the mail compose form, against in-memory collaborators. The fixture passes a
 * scripted prompter, preferences, an account table, an empty system address book and the store's
 * data module through a Host. Callbacks stand in for the modal dialogs: the recipient picker, the
 * subject builder and the attachments dialog are replaced by lambdas that record what they were
 * given and return a chosen dialog code. The tests cover how typed addresses are parsed, how the
 * picker resolves them and adds contacts, the From list and account setup, the subject builder's
 * round trip with the preferences, the attachment list, and the layout.
 */
#include "../store/StoreFixture.h"
#include "AccessibleNames.h"
#include "Controls.h"
#include "ScriptedPrompter.h"

#include "accounts/AccountTable.h"
#include "addressbook/RecipientPicker.h"
#include "addressbook/SystemAddressBook.h"
#include "mail/AttachmentsDialog.h"
#include "mail/ComposeLayout.h"
#include "mail/ComposePage.h"
#include "mail/RecipientFields.h"
#include "settings/Preferences.h"
#include "subject/SubjectDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

namespace {

// The Home account below has an empty server, so it counts as incomplete.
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
        StoreFixture::SetUp();
        accounts.append("Work", account("Ann Lee", "ann@work.de", "smtp.work.de"));
        accounts.append("Home", account("Ann", "ann@home.de", ""));
        // The complete Work account is current by default; CompleteAccountNeedsNoSetup relies on
        // that.
        accounts.select(0);
        // While false, the From combo is enabled; FromListFollowsTheAccounts turns it on to see
        // the combo disabled.
        prefs.UseDefaultEmailClient = false;
        ComposePage::Host host{prompter, prefs, accounts, system, dm.get()};
        // Records whether the page had its setup request set, and had also forwarded it through
        // the host, at the moment the preferences were opened.
        host.openPreferences = [this] {
            requestWhileOpen = page->accountSetupRequest() && forwardedRequest;
        };
        host.setAccountSetupRequest = [this](bool on) { forwardedRequest = on; };
        page = std::make_unique<ComposePage>(std::move(host));
        // Stands in for the modal picker: it records the three lists the page filled and returns
        // `pickerAnswer`.
        page->picker().setPickerRunner([this] {
            pickerShown = page->picker().lists();
            return int(pickerAnswer);
        });
    }

    ScriptedPrompter prompter;
    Preferences prefs;
    AccountTable accounts;
    NoSystemAddressBook system;
    std::unique_ptr<ComposePage> page;
    QDialog::DialogCode pickerAnswer = QDialog::Accepted;
    // One list for each of the three recipient fields; only index 0 is checked here.
    std::array<QStringList, 3> pickerShown;
    bool forwardedRequest = false;
    bool requestWhileOpen = false;
};

TEST_F(Compose, TypedFieldsAreMirroredIntoTheMessage) {
    // Spaces around the text are trimmed, and a quoted display name may contain a comma.
    page->edRecipients->setText(" \"Lee, Ann\" <ann@bücher.de>, bob@bc.de ");
    page->edBCCRecipients->setText("c@bc.de");
    const MailAddressList to = page->recipients();
    ASSERT_EQ(to.size(), 2);
    // The non-ASCII domain comes back in its ASCII IDNA form.
    EXPECT_EQ(to[0], (MailAddress{"Lee, Ann", "ann@xn--bcher-kva.de"}));
    EXPECT_EQ(to[1].address, QStringLiteral("bob@bc.de"));
    EXPECT_EQ(page->bccList().size(), 1);
    EXPECT_TRUE(page->ccList().isEmpty());
    // Field limits: 250 characters for recipients, 160 for the subject.
    EXPECT_EQ(page->edRecipients->maxLength(), 250);
    EXPECT_EQ(page->edSubject->maxLength(), 160);
}

TEST_F(Compose, ToButtonResolvesThroughThePicker) {
    prefs.AddNewContactsToPVAB = true;
    // Answers Yes to the prompts raised while the picker's result is applied.
    prompter.answer(Prompter::Answer::Yes);
    page->edRecipients->setText("a@bc.de, Bob <b@bc.de>");
    page->edCCRecipients->setText("wrong");
    page->btnRecipients[0]->click();
    // A bare address gets itself as the display name, and every entry is quoted.
    EXPECT_EQ(pickerShown[0], (QStringList{"\"a@bc.de\" <a@bc.de>", "\"Bob\" <b@bc.de>"}));
    EXPECT_EQ(page->toText(), QStringLiteral("\"a@bc.de\" <a@bc.de>,\"Bob\" <b@bc.de>"));
    // The unparsable CC text is emptied after the picker.
    EXPECT_TRUE(page->ccText().isEmpty());
    EXPECT_EQ(page->recipients().size(), 2);
    EXPECT_EQ(page->recipients()[1], (MailAddress{"Bob", "b@bc.de"}));
    EXPECT_EQ(dm->contacts().size(), 2);
    EXPECT_TRUE(dm->contactByName("Bob")->Selected);
    // Two prompts, the second of the information kind.
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[1].kind, QStringLiteral("information"));

    // "New" forgets the message and the marks.
    page->Memo1->setPlainText("Hello");
    page->edSubject->setText("S");
    // Clears the fields and the message, and takes the selected mark off the contacts the picker
    // marked.
    page->NewMessage();
    EXPECT_TRUE(page->toText().isEmpty());
    EXPECT_TRUE(page->recipients().isEmpty());
    EXPECT_TRUE(page->subject().isEmpty());
    EXPECT_TRUE(page->bodyMemoLines().isEmpty());
    EXPECT_FALSE(dm->contactByName("Bob")->Selected);
}

TEST_F(Compose, CancelledPickerLeavesTheFields) {
    pickerAnswer = QDialog::Rejected;
    prefs.AddNewContactsToPVAB = false;
    page->edRecipients->setText("x@bc.de;");
    // A rejected picker makes resolveRecipients() return false and leaves the typed text
    // unchanged, trailing semicolon included.
    EXPECT_FALSE(page->resolveRecipients());
    EXPECT_EQ(page->toText(), QStringLiteral("x@bc.de;"));
    EXPECT_EQ(page->recipients().size(), 1);
}

TEST_F(Compose, FromListFollowsTheAccounts) {
    page->UpdateMainFromCB();
    ASSERT_EQ(page->cbfrom->count(), 2);
    EXPECT_EQ(page->cbfrom->itemText(1), QStringLiteral("Ann <ann@home.de>"));
    EXPECT_EQ(page->cbfrom->currentIndex(), 0);
    EXPECT_TRUE(page->cbfrom->isEnabled());
    // Choosing an item in the combo selects the account at the same index.
    page->cbfrom->setCurrentIndex(1);
    EXPECT_EQ(accounts.selected(), 1);
    EXPECT_EQ(accounts.current().FromEmail, QStringLiteral("ann@home.de"));

    // The current account lacks its server: the preferences open for it.
    page->CheckSMTPandFrom();
    // The preferences opened for the Home account with its empty server. The page's request had
    // been set and forwarded when they opened, and both are cleared afterwards.
    EXPECT_TRUE(requestWhileOpen);
    EXPECT_FALSE(page->accountSetupRequest());
    EXPECT_FALSE(forwardedRequest);

    prefs.UseDefaultEmailClient = true;
    page->UpdateMainFromCB();
    EXPECT_FALSE(page->cbfrom->isEnabled());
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
    // The dialog reads its stored format from these settings; the preferences values are set
    // above.
    SubjectDialog subject(prompter, settings);
    ComposePage::Host host{prompter, prefs, accounts, system, nullptr, &subject};
    ComposePage page(std::move(host));

    // Checks that the dialog opened with the format from the preferences, 1 and 2, then changes
    // the separator before accepting.
    page.runSubject = [&] {
        EXPECT_EQ(control<QComboBox>(subject, "cbDateFormat")->currentIndex(), 1);
        EXPECT_EQ(control<QComboBox>(subject, "cbDateSeparator")->currentIndex(), 2);
        control<QComboBox>(subject, "cbDateSeparator")->setCurrentIndex(3);
        return int(QDialog::Accepted);
    };
    page.btnSubject->click();
    // OK copies the dialog's separator back into the preferences and puts the dialog's subject
    // into the field.
    EXPECT_EQ(prefs.DateSeparator, 3);
    EXPECT_EQ(page.subject(), control<QLineEdit>(subject, "edSubject")->text());
    EXPECT_FALSE(page.subject().isEmpty());

    page.edSubject->setText("typed");
    page.runSubject = [&] {
        control<QComboBox>(subject, "cbDateFormat")->setCurrentIndex(5);
        return int(QDialog::Rejected);
    };
    // Rejected: the typed subject and the stored format both stay, despite the change made in the
    // dialog.
    page.btnSubject->click();
    EXPECT_EQ(page.subject(), QStringLiteral("typed"));
    EXPECT_EQ(prefs.DateFormat, 1);
}

TEST_F(Compose, CompleteAccountNeedsNoSetup) {
    // Work, the current account, has a server, so the preferences are not opened.
    page->CheckSMTPandFrom();
    EXPECT_FALSE(requestWhileOpen);
}

TEST_F(Compose, AttachmentsDialogListsEachFileOnce) {
    const QString report = writeFile("report.doc", 12345);
    const QString small = writeFile("small.txt", 512);
    const QString longName = path(QString(250, QLatin1Char('n')));
    int runs = 0;
    // Runs in place of the modal dialog. The first run adds files and accepts; the second is
    // rejected.
    page->runAttachments = [&](AttachmentsDialog& dialog) {
        // The upper-cased copy of `report` is expected to be treated as the same file. The long
        // name is refused with a prompt.
        dialog.chooseFiles = [&] { return QStringList{report, report.toUpper(), longName, small}; };
        dialog.btnAddClick();
        ++runs;
        return int(runs == 1 ? QDialog::Accepted : QDialog::Rejected);
    };
    page->edAttachments->click();
    // The list text is a run of paths, each followed by a semicolon.
    EXPECT_EQ(page->attachmentListText(), report + ";" + small + ";");
    ASSERT_EQ(page->lvAttachments->count(), 2);
    // 12345 bytes is shown as 12KB, about 12.06 times 1024. 512 bytes is shown exactly.
    EXPECT_EQ(page->lvAttachments->item(0)->text(), QStringLiteral("report.doc (12KB)"));
    EXPECT_EQ(page->lvAttachments->item(1)->text(), QStringLiteral("small.txt (512 bytes)"));
    // A single prompt, for the long name, which quotes only its first characters.
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].startsWith("The length of filename \"nnnnnnnnnnnnnnnnnnnn..."));

    page->edAttachments->click(); // Cancel keeps the list
    EXPECT_EQ(page->lvAttachments->count(), 2);

    QFile::remove(small);
    // Re-applying the text re-reads the sizes; the missing file is now shown with 0 bytes.
    page->setAttachmentListText(page->attachmentListText());
    EXPECT_EQ(page->lvAttachments->item(1)->text(), QStringLiteral("small.txt (0 bytes)"));
}

TEST_F(Compose, RemovingFromTheAttachmentsDialog) {
    AttachmentsDialog dialog(prompter, "/a/x.txt;/b/y.txt;");
    dialog.lbFiles->setCurrentRow(0);
    // Removes the selected first row and its entry in the list text.
    dialog.btnRemoveClick();
    EXPECT_EQ(dialog.listText(), QStringLiteral("/b/y.txt;"));
    // An empty result from nameless() means no control of the dialog was reported.
    EXPECT_EQ(AccessibleNames::nameless(&dialog), "");
}

TEST_F(Compose, LayoutSharesTheWidth) {
    page->resize(904, 160);
    page->show();
    // With a width of 904, viewLeft is 904 minus 307 minus 20, which is 577.
    const ComposeLayout l = ComposeLayout::forWidth(904, 23, page->lblAttachments->width(), 72);
    EXPECT_EQ(l.viewLeft, 904 - 307 - 20);
    EXPECT_EQ(page->lvAttachments->x(), l.viewLeft);
    // The list's width is 307 minus 23, which is 284, and the attachments button sits at 904 minus
    // 23 minus 20, which is 861.
    EXPECT_EQ(page->lvAttachments->width(), 307 - 23);
    EXPECT_EQ(page->edAttachments->x(), 904 - 23 - 20);
    // The attachments label ends 5 pixels left of the list.
    EXPECT_EQ(page->lblAttachments->geometry().right() + 1, l.viewLeft - 5);
    // The recipient fields take 95 percent of the space from 72 to labelLeft, rounded down by the
    // int conversion.
    EXPECT_EQ(page->edCCRecipients->width(), int((l.labelLeft - 72) * 0.95));
    EXPECT_EQ(page->cbfrom->width(), page->edSubject->width());
    EXPECT_EQ(AccessibleNames::nameless(page.get()), "");
}

} // namespace

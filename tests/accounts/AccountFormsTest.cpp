/*
 * Drives the account list and its property editor as a user would, through widgets found by object
 * name with control<>, and checks both the screens and the AccountTable behind them. Each test
 * builds the list over the fixture's table and a ScriptedPrompter, which gives the queued answers
 * to questions and records each text it was shown. Modal dialogs are driven by whenModal, whose
 * steps must be queued before the click that opens the dialog, because they run only once that
 * dialog's event loop turns. Nested calls drive a dialog opened from inside another.
 */
#include "accounts/AccountDialog.h"
#include "accounts/AccountList.h"
#include "accounts/AccountTable.h"
#include "accounts/ImportAccountDialog.h"
#include "accounts/PasswordVault.h"

#include "Controls.h"
#include "ScriptedPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

// Readable failures for texts.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

EmailAccount account(const QString& user) {
    EmailAccount a;
    a.SMTPServer = QStringLiteral("smtp.") + user;
    a.SMTPUser = user;
    a.FromName = user.toUpper();
    a.FromEmail = user + QStringLiteral("@example.org");
    a.SMTPAuthenticate = true;
    a.SMTPClearPasswordHost = a.SMTPServer;
    return a;
}

// prompter and table are declared before list, so they are built before it and destroyed after it;
// the list is built from both.
class AccountFormsTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    AccountTable table;
    std::unique_ptr<AccountList> list;
    AccountDialog* editor = nullptr;

    // The editor is not created here; it is found as a child of the list under its object name.
    void create() {
        list = std::make_unique<AccountList>(table, prompter);
        editor = control<AccountDialog>(*list, "frmEmailProperties");
    }

    // The table is filled and selected before the list exists, so the list shows the first account
    // from the start. Tests that change the table afterwards call refresh().
    void withAccounts(const QStringList& users) {
        for (const QString& user : users)
            table.append(user, account(user));
        table.select(0);
        create();
    }

    // Runs `steps` once the next modal dialog is up; a dialog they leave
    // open fails the test and is closed.
    static void whenModal(const std::function<void(QDialog*)>& steps) {
        // A zero timer runs only when an event loop processes events, which here is once the
        // dialog opened by the following call is running modally. steps is copied into the lambda
        // because this function returns before then.
        QTimer::singleShot(0, [steps] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog opened";
                return;
            }
            steps(dialog);
            // A dialog left open would keep its event loop running and stop the test from going
            // on, so it is rejected after the failure is recorded.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->reject();
            }
        });
    }

    QStringList listEntries() const {
        QStringList entries;
        for (int i = 0; i < control<QComboBox>(*list, "cbEmailAccount")->count(); ++i)
            entries << control<QComboBox>(*list, "cbEmailAccount")->itemText(i);
        return entries;
    }
};

// With an empty table only Add is enabled, every editor field is disabled and blank, and the
// labels show their bare captions.
TEST_F(AccountFormsTest, FirstStartHasAnEmptyListAndDisabledEditor) {
    create();
    EXPECT_EQ(control<QComboBox>(*list, "cbEmailAccount")->count(), 0);
    EXPECT_FALSE(control<QToolButton>(*list, "btnDelMailAccount")->isEnabled());
    EXPECT_FALSE(control<QToolButton>(*list, "btnEditMailAccount")->isEnabled());
    EXPECT_TRUE(control<QToolButton>(*list, "btnAddMailAccount")->isEnabled());
    for (QLineEdit* field :
         {control<QLineEdit>(*editor, "edSMTPServer"), control<QLineEdit>(*editor, "edSMTPUser"),
          control<QLineEdit>(*editor, "edSMTPPassword"), control<QLineEdit>(*editor, "edFromName"),
          control<QLineEdit>(*editor, "edFromEmail")}) {
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    }
    EXPECT_FALSE(control<QCheckBox>(*editor, "ckAuthenticate")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(*editor, "ckAuthenticate")->isChecked());
    EXPECT_EQ(control<QLabel>(*list, "lbName")->text(), QStringLiteral("Name: "));
    EXPECT_EQ(control<QLabel>(*list, "lbEmail")->text(), QStringLiteral("E-mail: "));
}

// The new account is named from the count after adding, here 3, and starts blank on STARTTLS with
// port 587.
TEST_F(AccountFormsTest, AddingToTwoAccountsOpensTheEditorOnAnEmptyAccount3) {
    withAccounts({QStringLiteral("ann"), QStringLiteral("bob")});
    whenModal([this](QDialog* dialog) {
        EXPECT_EQ(dialog, editor);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Account 3 Properties"));
        EXPECT_TRUE(control<QLineEdit>(*editor, "edSMTPServer")->text().isEmpty());
        EXPECT_TRUE(control<QLineEdit>(*editor, "edSMTPServer")->isEnabled());
        EXPECT_EQ(control<QComboBox>(*editor, "cbSecurity")->currentText(),
                  QStringLiteral("STARTTLS"));
        EXPECT_EQ(control<QSpinBox>(*editor, "edPort")->value(), 587);
        control<QPushButton>(*editor, "bnCancel")->click();
    });
    control<QToolButton>(*list, "btnAddMailAccount")->click();
    // Cancelling the editor does not undo the add: the new entry stays, selected as the third,
    // with Delete enabled.
    EXPECT_EQ(listEntries(), (QStringList{QStringLiteral("ann"), QStringLiteral("bob"),
                                          QStringLiteral("Account 3")}))
        << "it exists even though its editor was cancelled";
    EXPECT_EQ(control<QComboBox>(*list, "cbEmailAccount")->currentIndex(), 2);
    EXPECT_TRUE(control<QToolButton>(*list, "btnDelMailAccount")->isEnabled());
}

// No keeps all three accounts. Yes deletes the selected bob, after which the first account is
// selected and cy moves up to table slot 1. Two more deletions empty the list and disable both the
// editor and Edit.
TEST_F(AccountFormsTest, DeletingAsksAndSelectsTheFirstOrLeavesNothing) {
    withAccounts({QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cy")});
    control<QComboBox>(*list, "cbEmailAccount")->setCurrentIndex(1);
    prompter.answer(Prompter::Answer::No);
    control<QToolButton>(*list, "btnDelMailAccount")->click();
    EXPECT_EQ(control<QComboBox>(*list, "cbEmailAccount")->count(), 3);
    prompter.answer(Prompter::Answer::Yes);
    control<QToolButton>(*list, "btnDelMailAccount")->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Are you sure you want to delete \"bob\"?"));
    EXPECT_EQ(listEntries(), (QStringList{QStringLiteral("ann"), QStringLiteral("cy")}));
    EXPECT_EQ(control<QComboBox>(*list, "cbEmailAccount")->currentIndex(), 0);
    EXPECT_EQ(control<QLabel>(*list, "lbName")->text(), QStringLiteral("Name: ANN"));
    EXPECT_EQ(table.slot(1).SMTPServer, QStringLiteral("smtp.cy"));

    for (int i = 0; i < 2; ++i) {
        prompter.answer(Prompter::Answer::Yes);
        control<QToolButton>(*list, "btnDelMailAccount")->click();
    }
    EXPECT_EQ(control<QComboBox>(*list, "cbEmailAccount")->count(), 0);
    EXPECT_TRUE(control<QComboBox>(*list, "cbEmailAccount")->currentText().isEmpty());
    EXPECT_FALSE(control<QLineEdit>(*editor, "edSMTPServer")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(*editor, "edSMTPServer")->text().isEmpty());
    EXPECT_FALSE(control<QToolButton>(*list, "btnEditMailAccount")->isEnabled());
}

// The first edit is kept with OK: the account name changes the title and the list entry, and
// cbFrom joins name and address. A second edit left with Escape must leave the table and every
// control as they were before it.
TEST_F(AccountFormsTest, OkRenamesAndSavesWhileCancelRestoresEveryField) {
    withAccounts({QStringLiteral("ann"), QStringLiteral("bob")});
    control<QComboBox>(*list, "cbEmailAccount")->setCurrentIndex(1);
    whenModal([this](QDialog*) {
        control<QLineEdit>(*editor, "edAccount")->setText(QStringLiteral("Office"));
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Office Properties"));
        control<QLineEdit>(*editor, "edFromName")->setText(QStringLiteral("Bob Smith"));
        EXPECT_EQ(control<QLineEdit>(*editor, "cbFrom")->text(),
                  QStringLiteral("\"Bob Smith\" <bob@example.org>"));
        control<QPlainTextEdit>(*editor, "mmSignature")
            ->setPlainText(QStringLiteral("Bob\nOffice"));
        control<QPushButton>(*editor, "bnOK")->click();
    });
    control<QToolButton>(*list, "btnEditMailAccount")->click();
    EXPECT_EQ(listEntries(), (QStringList{QStringLiteral("ann"), QStringLiteral("Office")}));
    EXPECT_EQ(control<QComboBox>(*list, "cbEmailAccount")->currentIndex(), 1);
    EXPECT_EQ(table.current().FromName, QStringLiteral("Bob Smith"));
    // The signature typed with a bare line feed is stored with a carriage return and line feed.
    EXPECT_EQ(table.current().Signature, QStringLiteral("Bob\r\nOffice"));
    EXPECT_EQ(table.current().SMTPClearPasswordHost, QStringLiteral("smtp.bob"))
        << "the consent to a password in clear, not shown, is kept";
    EXPECT_EQ(control<QLabel>(*list, "lbName")->text(), QStringLiteral("Name: Bob Smith"));

    // Taken by value, so it keeps the account as it was before the second edit.
    const EmailAccount before = table.current();
    whenModal([this](QDialog*) {
        control<QLineEdit>(*editor, "edAccount")->setText(QStringLiteral("Renamed"));
        control<QLineEdit>(*editor, "edSMTPServer")->setText(QStringLiteral("elsewhere"));
        control<QCheckBox>(*editor, "ckAuthenticate")->setChecked(false);
        control<QComboBox>(*editor, "cbSecurity")->setCurrentIndex(0);
        control<QPlainTextEdit>(*editor, "mmSignature")->clear();
        // Escape closes the editor without OK.
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    control<QToolButton>(*list, "btnEditMailAccount")->click();
    EXPECT_EQ(listEntries(), (QStringList{QStringLiteral("ann"), QStringLiteral("Office")}));
    EXPECT_EQ(table.current(), before);
    EXPECT_EQ(editor->controlsAccount(), before) << "every field as it was shown";
    EXPECT_EQ(control<QLineEdit>(*editor, "edAccount")->text(), QStringLiteral("Office"));
}

// Turns authentication off, then on, checking that the user, password and save-password controls
// follow it while the sender name stays enabled.
TEST_F(AccountFormsTest, AuthenticateEnablesUserPasswordAndSavePassword) {
    withAccounts({QStringLiteral("ann")});
    whenModal([this](QDialog*) {
        for (bool on : {false, true}) {
            control<QCheckBox>(*editor, "ckAuthenticate")->setChecked(on);
            EXPECT_EQ(control<QLineEdit>(*editor, "edSMTPUser")->isEnabled(), on);
            EXPECT_EQ(control<QLabel>(*editor, "lbSMTPUser")->isEnabled(), on);
            EXPECT_EQ(control<QLineEdit>(*editor, "edSMTPPassword")->isEnabled(), on);
            EXPECT_EQ(control<QCheckBox>(*editor, "ckSavePassword")->isEnabled(), on);
            EXPECT_TRUE(control<QLineEdit>(*editor, "edFromName")->isEnabled());
        }
        EXPECT_EQ(control<QLineEdit>(*editor, "edSMTPPassword")->echoMode(), QLineEdit::Password);
        control<QPushButton>(*editor, "bnCancel")->click();
    });
    control<QToolButton>(*list, "btnEditMailAccount")->click();
}

// A port set by setValue still follows the security choice: SSL/TLS gives 465, None gives 25 and
// shows the unencrypted warning, STARTTLS gives 587. Keys typed into the spin box's line edit make
// 2525 stick through a later change to SSL/TLS, and OK saves both.
TEST_F(AccountFormsTest, SecurityChoosesItsPortUntilOneIsTypedAndNoneWarns) {
    withAccounts({QStringLiteral("ann")});
    whenModal([this](QDialog*) {
        // An account from an older file: STARTTLS on 25, kept as it is.
        EXPECT_EQ(control<QSpinBox>(*editor, "edPort")->value(), 25);
        control<QSpinBox>(*editor, "edPort")->setValue(587);
        const std::vector<std::pair<QString, int>> steps = {{QStringLiteral("SSL/TLS"), 465},
                                                            {QStringLiteral("None"), 25},
                                                            {QStringLiteral("STARTTLS"), 587}};
        for (const auto& [security, port] : steps) {
            control<QComboBox>(*editor, "cbSecurity")->setCurrentText(security);
            EXPECT_EQ(control<QSpinBox>(*editor, "edPort")->value(), port)
                << security.toStdString();
            EXPECT_EQ(control<QLabel>(*editor, "lbUnencrypted")->isVisibleTo(editor),
                      security == QStringLiteral("None"));
        }
        // Focus and a full selection come first, so the typed digits replace the value instead of
        // being added to it.
        control<QSpinBox>(*editor, "edPort")->setFocus();
        control<QSpinBox>(*editor, "edPort")->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(control<QSpinBox>(*editor, "edPort")->findChild<QLineEdit*>(),
                         QStringLiteral("2525"));
        control<QComboBox>(*editor, "cbSecurity")->setCurrentText(QStringLiteral("SSL/TLS"));
        EXPECT_EQ(control<QSpinBox>(*editor, "edPort")->value(), 2525) << "a typed port stays";
        control<QPushButton>(*editor, "bnOK")->click();
    });
    // Replaces ann with an account on port 25 and refreshes the list before Edit opens the editor
    // that the steps above drive.
    EmailAccount older = account(QStringLiteral("ann"));
    older.SMTPPort = 25;
    table.confirm(QStringLiteral("ann"), older);
    list->refresh();
    control<QToolButton>(*list, "btnEditMailAccount")->click();
    EXPECT_EQ(table.current().SMTPPort, 2525);
    EXPECT_EQ(table.current().SMTPSecurity, SmtpSecurity::SslTls);
}

// Two saves of a password with a vault built with false show the no-keyring text only once, yet
// the password is kept in the table both times.
TEST_F(AccountFormsTest, SavingAPasswordWithoutAKeyringIsExplainedOnce) {
    withAccounts({QStringLiteral("ann")});
    MemoryVault none(false);
    list->setPasswordVault(&none);
    for (int i = 0; i < 2; ++i) {
        whenModal([this](QDialog*) {
            control<QLineEdit>(*editor, "edSMTPPassword")->setText(QStringLiteral("pw"));
            control<QCheckBox>(*editor, "ckSavePassword")->setChecked(true);
            control<QPushButton>(*editor, "bnOK")->click();
        });
        control<QToolButton>(*list, "btnEditMailAccount")->click();
    }
    EXPECT_EQ(prompter.texts(), QStringList{QLatin1String(AccountDialog::NoKeyringText)});
    EXPECT_EQ(table.current().SMTPPassword, QStringLiteral("pw")) << "kept for the run";
    // The prompt texts must not contain the typed password followed by a space.
    EXPECT_FALSE(prompter.texts().join(QString()).contains(QStringLiteral("pw ")));
}

// The account records that its saved password could not be read, so the editor shows a warning
// with an accessible name. The vault subclass refuses every write, so OK with a typed password
// brings the refusal text.
TEST_F(AccountFormsTest, ALockedKeyringIsToldWhenReadAndWhenWritten) {
    EmailAccount unread = account(QStringLiteral("ann"));
    unread.SMTPSavePassword = true;
    unread.passwordNotRead = true;
    table.append(QStringLiteral("ann"), unread);
    table.select(0);
    create();
    // Answers, but gives and takes nothing.
    class Locked : public MemoryVault {
    public:
        // Only write is overridden; everything else behaves as MemoryVault does.
        Status write(const QString&, const QString&) override { return Status::Unavailable; }
    } locked;
    list->setPasswordVault(&locked);
    whenModal([this](QDialog*) {
        auto* warning = control<QLabel>(*editor, "lbKeyring");
        EXPECT_TRUE(warning->isVisible());
        EXPECT_TRUE(warning->text().contains(QStringLiteral("could not be read from the desktop "
                                                            "keyring")));
        EXPECT_FALSE(warning->accessibleName().isEmpty());
        control<QLineEdit>(*editor, "edSMTPPassword")->setText(QStringLiteral("pw"));
        control<QPushButton>(*editor, "bnOK")->click();
    });
    control<QToolButton>(*list, "btnEditMailAccount")->click();
    EXPECT_EQ(prompter.texts(), QStringList{QLatin1String(AccountDialog::KeyringRefusedText)});
    EXPECT_EQ(table.current().SMTPPassword, QStringLiteral("pw")) << "kept for the run";
    // Typing a password clears the not-read mark, so the next opening shows no warning.
    EXPECT_FALSE(table.current().passwordNotRead) << "typed now";

    // Shown again with the password there: nothing to warn of.
    whenModal([this](QDialog* dialog) {
        EXPECT_FALSE(control<QLabel>(*editor, "lbKeyring")->isVisible());
        // There is nothing to change, so the editor is simply rejected.
        dialog->reject();
    });
    control<QToolButton>(*list, "btnEditMailAccount")->click();
}

// The table is filled to Capacity directly and the list refreshed; Add then only shows FullText
// and adds no entry.
TEST_F(AccountFormsTest, TheHundredAndFirstAccountIsRefusedWithAMessage) {
    create();
    for (int i = 0; i < AccountTable::Capacity; ++i)
        table.add();
    list->refresh();
    control<QToolButton>(*list, "btnAddMailAccount")->click();
    EXPECT_EQ(prompter.texts(), QStringList{QLatin1String(AccountList::FullText)});
    EXPECT_EQ(control<QComboBox>(*list, "cbEmailAccount")->count(), AccountTable::Capacity);
}

// With no accounts, setup adds Account 1 and opens its editor, and cancelling does not undo that.
// With bob appended and nothing selected, setup opens the first account, Account 1, and selects
// slot 0.
TEST_F(AccountFormsTest, SetupRequestEditsTheFirstAccountOrAddsOne) {
    create();
    whenModal([this](QDialog*) { control<QPushButton>(*editor, "bnCancel")->click(); });
    list->openAccountSetup();
    EXPECT_EQ(listEntries(), QStringList{QStringLiteral("Account 1")});

    table.append(QStringLiteral("bob"), account(QStringLiteral("bob")));
    table.select(-1);
    list->refresh();
    whenModal([this](QDialog*) {
        EXPECT_EQ(control<QLineEdit>(*editor, "edAccount")->text(), QStringLiteral("Account 1"));
        control<QPushButton>(*editor, "bnCancel")->click();
    });
    list->openAccountSetup();
    EXPECT_EQ(table.selected(), 0);
}

// A profile folder with one prefs.js holding two identities: the first has a full name and a
// server carrying a user name, the second only an address and a server without one.
TEST_F(AccountFormsTest, ImportTakesTheChosenThunderbirdAccount) {
    QTemporaryDir home;
    const QDir profile(home.filePath(QStringLiteral("p1.default")));
    ASSERT_TRUE(profile.mkpath(QStringLiteral(".")));
    QFile prefs(profile.filePath(QStringLiteral("prefs.js")));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"(user_pref("mail.identity.id1.fullName", "Ann Lee");
user_pref("mail.identity.id1.useremail", "ann@work.example");
user_pref("mail.identity.id1.smtpServer", "smtp1");
user_pref("mail.identity.id2.useremail", "list@work.example");
user_pref("mail.identity.id2.smtpServer", "smtp2");
user_pref("mail.smtpserver.smtp1.hostname", "smtp.work.example");
user_pref("mail.smtpserver.smtp1.try_ssl", 3);
user_pref("mail.smtpserver.smtp1.username", "ann");
user_pref("mail.smtpserver.smtp2.hostname", "relay.work.example");
)");
    prefs.close();

    // The editor is told where to look for profiles before it opens.
    withAccounts({QStringLiteral("bob")});
    editor->setThunderbirdFolder(home.path());
    whenModal([this](QDialog*) {
        control<QLineEdit>(*editor, "edSMTPPassword")->setText(QStringLiteral("old"));
        control<QCheckBox>(*editor, "ckSavePassword")->setChecked(true);
        // Each import's steps are queued from inside the editor's own steps, so they run when the
        // import dialog starts its modal loop within the editor's.
        for (int row : {0, 1}) {
            whenModal([row](QDialog* dialog) {
                auto* import = qobject_cast<ImportAccountDialog*>(dialog);
                ASSERT_TRUE(import);
                EXPECT_EQ(import->windowTitle(), QStringLiteral("Import Account"));
                ASSERT_EQ(control<QListWidget>(*import, "lbAccounts")->count(), 2);
                control<QListWidget>(*import, "lbAccounts")->setCurrentRow(row);
                control<QPushButton>(*import, "bnOK")->click();
            });
            control<QPushButton>(*editor, "btnImport")->click();
            // Importing row 0 checks Authenticate because its server has a user name, and row 1
            // clears it. Either way the password typed before, and its save box, are cleared.
            const bool withUser = row == 0;
            EXPECT_EQ(control<QCheckBox>(*editor, "ckAuthenticate")->isChecked(), withUser);
            EXPECT_FALSE(control<QCheckBox>(*editor, "ckSavePassword")->isChecked());
            EXPECT_TRUE(control<QLineEdit>(*editor, "edSMTPPassword")->text().isEmpty());
        }
        // The first one again, by double click, then kept with OK.
        whenModal([](QDialog* dialog) {
            auto* import = qobject_cast<ImportAccountDialog*>(dialog);
            ASSERT_TRUE(import);
            // Waits until the window is exposed, so the row has its place on screen before its
            // rectangle is used for the clicks.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(import));
            QListWidgetItem* first = control<QListWidget>(*import, "lbAccounts")->item(0);
            const QRect cell = control<QListWidget>(*import, "lbAccounts")->visualItemRect(first);
            // A double click is a press, and then the second press.
            QTest::mousePress(control<QListWidget>(*import, "lbAccounts")->viewport(),
                              Qt::LeftButton, {}, cell.center());
            // The double click alone must accept the import dialog; whenModal fails the test if
            // the dialog stays open.
            QTest::mouseDClick(control<QListWidget>(*import, "lbAccounts")->viewport(),
                               Qt::LeftButton, {}, cell.center());
        });
        control<QPushButton>(*editor, "btnImport")->click();
        control<QPushButton>(*editor, "bnOK")->click();
    });
    control<QToolButton>(*list, "btnEditMailAccount")->click();
    // The account takes the imported address as its name, in place of bob.
    EXPECT_EQ(listEntries(), QStringList{QStringLiteral("ann@work.example")});
    const EmailAccount& got = table.current();
    EXPECT_EQ(got.SMTPServer, QStringLiteral("smtp.work.example"));
    EXPECT_EQ(got.SMTPUser, QStringLiteral("ann"));
    EXPECT_EQ(got.FromName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(got.FromEmail, QStringLiteral("ann@work.example"));
    EXPECT_EQ(got.SMTPSecurity, SmtpSecurity::SslTls);
    EXPECT_EQ(got.SMTPPort, 465);
    EXPECT_TRUE(got.SMTPAuthenticate);
    // The password cleared by the import stays empty after OK.
    EXPECT_TRUE(got.SMTPPassword.isEmpty());
}

// A crafted profile: an identity whose address carries SMTP commands, and
// one whose name looks like another address.
TEST_F(AccountFormsTest, ImportedAndTypedSendersPassTheAddressGrammar) {
    QTemporaryDir home;
    const QDir profile(home.filePath(QStringLiteral("p1.default")));
    ASSERT_TRUE(profile.mkpath(QStringLiteral(".")));
    QFile prefs(profile.filePath(QStringLiteral("prefs.js")));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    // The first identity's address holds escaped carriage returns and line feeds with SMTP
    // commands after them. The second identity's full name contains an address in angle brackets.
    prefs.write(
        R"(user_pref("mail.identity.id1.useremail", "pat@example.org\u000d\u000aRCPT TO:<x@evil.example>\u000d\u000aDATA");
user_pref("mail.identity.id1.smtpServer", "smtp1");
user_pref("mail.identity.id2.fullName", "Pat <boss@corp.example>");
user_pref("mail.identity.id2.useremail", "pat@example.org");
user_pref("mail.identity.id2.smtpServer", "smtp1");
user_pref("mail.smtpserver.smtp1.hostname", "smtp.example.org");
)");
    prefs.close();

    withAccounts({QStringLiteral("bob")});
    editor->setThunderbirdFolder(home.path());
    // Queues steps that choose the given row in the import dialog, then clicks Import inside the
    // open editor.
    const auto importRow = [this](int row) {
        whenModal([row](QDialog* dialog) {
            auto* import = qobject_cast<ImportAccountDialog*>(dialog);
            ASSERT_TRUE(import);
            control<QListWidget>(*import, "lbAccounts")->setCurrentRow(row);
            control<QPushButton>(*import, "bnOK")->click();
        });
        control<QPushButton>(*editor, "btnImport")->click();
    };
    // Captures by reference; the steps run during the Edit click below, while importRow still
    // exists.
    whenModal([&](QDialog*) {
        importRow(0);
        // The refused address is quoted with its breaks written as \r and \n, and a real carriage
        // return parts the prompt's two sentences. The sender field keeps bob's address.
        EXPECT_EQ(prompter.texts(),
                  QStringList{QStringLiteral(
                      "The imported sender address \"pat@example.org\\r\\nRCPT "
                      "TO:<x@evil.example>\\r\\nDATA\" cannot be used: it holds a line "
                      "break.\rThe account was not imported.")});
        EXPECT_EQ(control<QLineEdit>(*editor, "edFromEmail")->text(),
                  QStringLiteral("bob@example.org"));

        // Typed (or pasted) into the editor, the address is refused at OK.
        control<QLineEdit>(*editor, "edFromEmail")
            ->setText(QStringLiteral("pat@example.org\nRCPT TO:<x@evil.example>"));
        // The line edit turns the pasted line feed into a space, so what OK then refuses is the
        // angle bracket.
        EXPECT_EQ(control<QLineEdit>(*editor, "edFromEmail")->text(),
                  QStringLiteral("pat@example.org RCPT TO:<x@evil.example>"));
        control<QPushButton>(*editor, "bnOK")->click();
        // A refused OK leaves the editor open.
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(prompter.texts().last().endsWith(QStringLiteral("it holds an angle bracket.")))
            << prompter.texts().last().toStdString();

        // Row 1 is accepted: a full name that looks like an address is kept only as the display
        // name.
        importRow(1);
        control<QPushButton>(*editor, "bnOK")->click();
    });
    control<QToolButton>(*list, "btnEditMailAccount")->click();
    EXPECT_EQ(table.current().FromName, QStringLiteral("Pat <boss@corp.example>"));
    EXPECT_EQ(table.current().sender().address, QStringLiteral("pat@example.org"));
    // Parsing the composed sender text gives back the same sender, so the name did not end up in
    // the address.
    EXPECT_EQ(parseAddress(table.current().senderText()), table.current().sender());
}

} // namespace

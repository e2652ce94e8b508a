#include "accounts/AccountDialog.h"
#include "accounts/AccountList.h"
#include "accounts/AccountTable.h"
#include "accounts/ImportAccountDialog.h"
#include "accounts/PasswordVault.h"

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
    return a;
}

class AccountFormsTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    AccountTable table;
    std::unique_ptr<AccountList> list;
    AccountDialog* editor = nullptr;

    void create() {
        list = std::make_unique<AccountList>(table, prompter);
        editor = list->accountDialog;
    }

    void withAccounts(const QStringList& users) {
        for (const QString& user : users)
            table.append(user, account(user));
        table.select(0);
        create();
    }

    // Runs `steps` once the next modal dialog is up; a dialog they leave
    // open fails the test and is closed.
    static void whenModal(const std::function<void(QDialog*)>& steps) {
        QTimer::singleShot(0, [steps] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog opened";
                return;
            }
            steps(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->reject();
            }
        });
    }

    QStringList listEntries() const {
        QStringList entries;
        for (int i = 0; i < list->cbEmailAccount->count(); ++i)
            entries << list->cbEmailAccount->itemText(i);
        return entries;
    }
};

TEST_F(AccountFormsTest, FirstStartHasAnEmptyListAndDisabledEditor) {
    create();
    EXPECT_EQ(list->cbEmailAccount->count(), 0);
    EXPECT_FALSE(list->btnDelMailAccount->isEnabled());
    EXPECT_FALSE(list->btnEditMailAccount->isEnabled());
    EXPECT_TRUE(list->btnAddMailAccount->isEnabled());
    for (QLineEdit* field : {editor->edSMTPServer, editor->edSMTPUser, editor->edSMTPPassword,
                             editor->edFromName, editor->edFromEmail}) {
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    }
    EXPECT_FALSE(editor->ckAuthenticate->isEnabled());
    EXPECT_FALSE(editor->ckAuthenticate->isChecked());
    EXPECT_EQ(list->lbName->text(), QStringLiteral("Name: "));
    EXPECT_EQ(list->lbEmail->text(), QStringLiteral("E-mail: "));
}

TEST_F(AccountFormsTest, AddingToTwoAccountsOpensTheEditorOnAnEmptyAccount3) {
    withAccounts({QStringLiteral("ann"), QStringLiteral("bob")});
    whenModal([this](QDialog* dialog) {
        EXPECT_EQ(dialog, editor);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Account 3 Properties"));
        EXPECT_TRUE(editor->edSMTPServer->text().isEmpty());
        EXPECT_TRUE(editor->edSMTPServer->isEnabled());
        EXPECT_EQ(editor->cbSecurity->currentText(), QStringLiteral("STARTTLS"));
        EXPECT_EQ(editor->edPort->value(), 587);
        editor->bnCancel->click();
    });
    list->btnAddMailAccount->click();
    EXPECT_EQ(listEntries(), (QStringList{QStringLiteral("ann"), QStringLiteral("bob"),
                                          QStringLiteral("Account 3")}))
        << "it exists even though its editor was cancelled";
    EXPECT_EQ(list->cbEmailAccount->currentIndex(), 2);
    EXPECT_TRUE(list->btnDelMailAccount->isEnabled());
}

TEST_F(AccountFormsTest, DeletingAsksAndSelectsTheFirstOrLeavesNothing) {
    withAccounts({QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cy")});
    list->cbEmailAccount->setCurrentIndex(1);
    prompter.answer(Prompter::Answer::No);
    list->btnDelMailAccount->click();
    EXPECT_EQ(list->cbEmailAccount->count(), 3);
    prompter.answer(Prompter::Answer::Yes);
    list->btnDelMailAccount->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Are you sure you want to delete \"bob\"?"));
    EXPECT_EQ(listEntries(), (QStringList{QStringLiteral("ann"), QStringLiteral("cy")}));
    EXPECT_EQ(list->cbEmailAccount->currentIndex(), 0);
    EXPECT_EQ(list->lbName->text(), QStringLiteral("Name: ANN"));
    EXPECT_EQ(table.slot(1).SMTPServer, QStringLiteral("smtp.cy"));

    for (int i = 0; i < 2; ++i) {
        prompter.answer(Prompter::Answer::Yes);
        list->btnDelMailAccount->click();
    }
    EXPECT_EQ(list->cbEmailAccount->count(), 0);
    EXPECT_TRUE(list->cbEmailAccount->currentText().isEmpty());
    EXPECT_FALSE(editor->edSMTPServer->isEnabled());
    EXPECT_TRUE(editor->edSMTPServer->text().isEmpty());
    EXPECT_FALSE(list->btnEditMailAccount->isEnabled());
}

TEST_F(AccountFormsTest, OkRenamesAndSavesWhileCancelRestoresEveryField) {
    withAccounts({QStringLiteral("ann"), QStringLiteral("bob")});
    list->cbEmailAccount->setCurrentIndex(1);
    whenModal([this](QDialog*) {
        editor->edAccount->setText(QStringLiteral("Office"));
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Office Properties"));
        editor->edFromName->setText(QStringLiteral("Bob Smith"));
        EXPECT_EQ(editor->cbFrom->text(), QStringLiteral("Bob Smith <bob@example.org>"));
        editor->mmSignature->setPlainText(QStringLiteral("Bob\nOffice"));
        editor->bnOK->click();
    });
    list->btnEditMailAccount->click();
    EXPECT_EQ(listEntries(), (QStringList{QStringLiteral("ann"), QStringLiteral("Office")}));
    EXPECT_EQ(list->cbEmailAccount->currentIndex(), 1);
    EXPECT_EQ(table.current().FromName, QStringLiteral("Bob Smith"));
    EXPECT_EQ(table.current().Signature, QStringLiteral("Bob\r\nOffice"));
    EXPECT_EQ(list->lbName->text(), QStringLiteral("Name: Bob Smith"));

    const EmailAccount before = table.current();
    whenModal([this](QDialog*) {
        editor->edAccount->setText(QStringLiteral("Renamed"));
        editor->edSMTPServer->setText(QStringLiteral("elsewhere"));
        editor->ckAuthenticate->setChecked(false);
        editor->cbSecurity->setCurrentIndex(0);
        editor->mmSignature->clear();
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    list->btnEditMailAccount->click();
    EXPECT_EQ(listEntries(), (QStringList{QStringLiteral("ann"), QStringLiteral("Office")}));
    EXPECT_EQ(table.current(), before);
    EXPECT_EQ(editor->controlsAccount(), before) << "every field as it was shown";
    EXPECT_EQ(editor->edAccount->text(), QStringLiteral("Office"));
}

TEST_F(AccountFormsTest, AuthenticateEnablesUserPasswordAndSavePassword) {
    withAccounts({QStringLiteral("ann")});
    whenModal([this](QDialog*) {
        for (bool on : {false, true}) {
            editor->ckAuthenticate->setChecked(on);
            EXPECT_EQ(editor->edSMTPUser->isEnabled(), on);
            EXPECT_EQ(editor->lbSMTPUser->isEnabled(), on);
            EXPECT_EQ(editor->edSMTPPassword->isEnabled(), on);
            EXPECT_EQ(editor->ckSavePassword->isEnabled(), on);
            EXPECT_TRUE(editor->edFromName->isEnabled());
        }
        EXPECT_EQ(editor->edSMTPPassword->echoMode(), QLineEdit::Password);
        editor->bnCancel->click();
    });
    list->btnEditMailAccount->click();
}

TEST_F(AccountFormsTest, SecurityChoosesItsPortUntilOneIsTypedAndNoneWarns) {
    withAccounts({QStringLiteral("ann")});
    whenModal([this](QDialog*) {
        // An account from an older file: STARTTLS on 25, kept as it is.
        EXPECT_EQ(editor->edPort->value(), 25);
        editor->edPort->setValue(587);
        const std::vector<std::pair<QString, int>> steps = {{QStringLiteral("SSL/TLS"), 465},
                                                            {QStringLiteral("None"), 25},
                                                            {QStringLiteral("STARTTLS"), 587}};
        for (const auto& [security, port] : steps) {
            editor->cbSecurity->setCurrentText(security);
            EXPECT_EQ(editor->edPort->value(), port) << security.toStdString();
            EXPECT_EQ(editor->lbUnencrypted->isVisibleTo(editor),
                      security == QStringLiteral("None"));
        }
        editor->edPort->setFocus();
        editor->edPort->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(editor->edPort->findChild<QLineEdit*>(), QStringLiteral("2525"));
        editor->cbSecurity->setCurrentText(QStringLiteral("SSL/TLS"));
        EXPECT_EQ(editor->edPort->value(), 2525) << "a typed port stays";
        editor->bnOK->click();
    });
    EmailAccount older = account(QStringLiteral("ann"));
    older.SMTPPort = 25;
    table.confirm(QStringLiteral("ann"), older);
    list->refresh();
    list->btnEditMailAccount->click();
    EXPECT_EQ(table.current().SMTPPort, 2525);
    EXPECT_EQ(table.current().SMTPSecurity, SmtpSecurity::SslTls);
}

TEST_F(AccountFormsTest, SavingAPasswordWithoutAKeyringIsExplainedOnce) {
    withAccounts({QStringLiteral("ann")});
    MemoryVault none(false);
    list->setPasswordVault(&none);
    for (int i = 0; i < 2; ++i) {
        whenModal([this](QDialog*) {
            editor->edSMTPPassword->setText(QStringLiteral("pw"));
            editor->ckSavePassword->setChecked(true);
            editor->bnOK->click();
        });
        list->btnEditMailAccount->click();
    }
    EXPECT_EQ(prompter.texts(), QStringList{QLatin1String(AccountDialog::NoKeyringText)});
    EXPECT_EQ(table.current().SMTPPassword, QStringLiteral("pw")) << "kept for the run";
    EXPECT_FALSE(prompter.texts().join(QString()).contains(QStringLiteral("pw ")));
}

TEST_F(AccountFormsTest, TheHundredAndFirstAccountIsRefusedWithAMessage) {
    create();
    for (int i = 0; i < AccountTable::Capacity; ++i)
        table.add();
    list->refresh();
    list->btnAddMailAccount->click();
    EXPECT_EQ(prompter.texts(), QStringList{QLatin1String(AccountList::FullText)});
    EXPECT_EQ(list->cbEmailAccount->count(), AccountTable::Capacity);
}

TEST_F(AccountFormsTest, SetupRequestEditsTheFirstAccountOrAddsOne) {
    create();
    whenModal([this](QDialog*) { editor->bnCancel->click(); });
    list->AccountSetupRequest();
    EXPECT_EQ(listEntries(), QStringList{QStringLiteral("Account 1")});

    table.append(QStringLiteral("bob"), account(QStringLiteral("bob")));
    table.select(-1);
    list->refresh();
    whenModal([this](QDialog*) {
        EXPECT_EQ(editor->edAccount->text(), QStringLiteral("Account 1"));
        editor->bnCancel->click();
    });
    list->AccountSetupRequest();
    EXPECT_EQ(table.selected(), 0);
}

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

    withAccounts({QStringLiteral("bob")});
    editor->setThunderbirdFolder(home.path());
    whenModal([this](QDialog*) {
        editor->edSMTPPassword->setText(QStringLiteral("old"));
        editor->ckSavePassword->setChecked(true);
        for (int row : {0, 1}) {
            whenModal([row](QDialog* dialog) {
                auto* import = qobject_cast<ImportAccountDialog*>(dialog);
                ASSERT_TRUE(import);
                EXPECT_EQ(import->windowTitle(), QStringLiteral("Import Account"));
                ASSERT_EQ(import->lbAccounts->count(), 2);
                import->lbAccounts->setCurrentRow(row);
                import->bnOK->click();
            });
            editor->btnImport->click();
            const bool withUser = row == 0;
            EXPECT_EQ(editor->ckAuthenticate->isChecked(), withUser);
            EXPECT_FALSE(editor->ckSavePassword->isChecked());
            EXPECT_TRUE(editor->edSMTPPassword->text().isEmpty());
        }
        // The first one again, by double click, then kept with OK.
        whenModal([](QDialog* dialog) {
            auto* import = qobject_cast<ImportAccountDialog*>(dialog);
            ASSERT_TRUE(import);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(import));
            QListWidgetItem* first = import->lbAccounts->item(0);
            const QRect cell = import->lbAccounts->visualItemRect(first);
            // A double click is a press, and then the second press.
            QTest::mousePress(import->lbAccounts->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(import->lbAccounts->viewport(), Qt::LeftButton, {}, cell.center());
        });
        editor->btnImport->click();
        editor->bnOK->click();
    });
    list->btnEditMailAccount->click();
    EXPECT_EQ(listEntries(), QStringList{QStringLiteral("ann@work.example")});
    const EmailAccount& got = table.current();
    EXPECT_EQ(got.SMTPServer, QStringLiteral("smtp.work.example"));
    EXPECT_EQ(got.SMTPUser, QStringLiteral("ann"));
    EXPECT_EQ(got.FromName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(got.FromEmail, QStringLiteral("ann@work.example"));
    EXPECT_EQ(got.SMTPSecurity, SmtpSecurity::SslTls);
    EXPECT_EQ(got.SMTPPort, 465);
    EXPECT_TRUE(got.SMTPAuthenticate);
    EXPECT_TRUE(got.SMTPPassword.isEmpty());
}

} // namespace

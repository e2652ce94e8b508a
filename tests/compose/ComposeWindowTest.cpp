// The compose page in the real main window: typing, the "To:" button, the
// question, the picker run modally and driven by clicks, and "New".

#include "../store/StoreFixture.h"
#include "Controls.h"
#include "ScriptedPrompter.h"

#include "addressbook/ContactStore.h"
#include "addressbook/RecipientPicker.h"
#include "app/ImageTabs.h"
#include "app/MainWindow.h"
#include "compose/ComposePage.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// open reports success without starting anything, so no URL leaves the test.
class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

class ComposeWindow : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        contacts().addContact("Ann Lee", "ANN@BC.DE");
        contacts().addContact("Bob", "bob@bc.de");
        MainWindow::Services services{prompter,    prefs, shell,
                                      HelpLinks{}, {},    tempFolder() + QLatin1Char('/')};
        services.dataModule = dm.get();
        main = std::make_unique<MainWindow>(services);
        main->resize(1000, 700);
        main->show();
    }

    // The own address book in the store's file.
    ContactStore contacts() { return ContactStore(dm->connection()); }

    ScriptedPrompter prompter;
    Preferences prefs;
    NullShell shell;
    std::unique_ptr<MainWindow> main;
};

TEST_F(ComposeWindow, UserComposesRecipientsThroughThePicker) {
    ComposePage& page = main->compose();
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "commentTabs")->tabText(1),
              QStringLiteral("EMail Body"));
    QTest::keyClicks(control<QLineEdit>(page, "edRecipients"),
                     "Ann <ann@bc.de>, new@bc.de; broken");
    prompter.answer(Prompter::Answer::Yes); // add the new address to the book

    bool pickerShown = false;
    // The picker runs modally inside the button click, so this zero-delay timer fires within the
    // picker's own event loop. It finds the active modal picker, searches "bo", adds Bob to CC and
    // presses OK.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<RecipientPicker*>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        pickerShown = true;
        auto* search = control<QLineEdit>(*picker, "edSearch");
        search->setFocus();
        QTest::keyClicks(search, "bo");
        QTest::mouseClick(control<QToolButton>(*picker, "btnAddCC"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(*picker, "bnOK"), Qt::LeftButton);
    });
    // The click returns only after the timer's OK ends the picker.
    QTest::mouseClick(control<QPushButton>(page, "btnTo"), Qt::LeftButton);
    ASSERT_TRUE(pickerShown);

    EXPECT_EQ(page.toText(), QStringLiteral("\"Ann\" <ann@bc.de>,\"new@bc.de\" <new@bc.de>"));
    EXPECT_EQ(page.ccText(), QStringLiteral("\"Bob\" <bob@bc.de>"));
    EXPECT_EQ(page.recipients().size(), 2);
    EXPECT_EQ(page.ccList().size(), 1);
    const QStringList said = prompter.texts();
    // Two texts: the question about adding the new address, then the notice about the invalid one.
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].startsWith("There was one invalid email address detected."));
    EXPECT_TRUE(contacts().contactByName("Ann Lee")->Selected);
    EXPECT_TRUE(contacts().contactByName("new@bc.de")->Selected);
    EXPECT_FALSE(contacts().contactByName("Bob")->Selected);

    // "New" with Yes starts an empty message.
    prompter.answer(Prompter::Answer::Yes);
    // Closing all tabs with Yes starts an empty message and clears the marks. scriptUsedUp shows
    // that no question went unanswered or unexpected.
    main->tabs().closeAllTabs();
    EXPECT_TRUE(page.toText().isEmpty());
    EXPECT_TRUE(page.ccList().isEmpty());
    EXPECT_FALSE(contacts().contactByName("Ann Lee")->Selected);
    EXPECT_TRUE(prompter.scriptUsedUp());
}

} // namespace

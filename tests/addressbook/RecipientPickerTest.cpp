#include "../store/StoreFixture.h"
#include "AccessibleNames.h"
#include "ScriptedPrompter.h"

#include "addressbook/ContactDialog.h"
#include "addressbook/ContactStore.h"
#include "addressbook/ContactTableModel.h"
#include "addressbook/OwnAddressBook.h"
#include "addressbook/RecipientPicker.h"
#include "addressbook/SystemAddressBook.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <deque>

namespace {

class ListedSystemBook : public SystemAddressBook {
public:
    QList<SystemContact> list;
    bool available() const override { return !list.isEmpty(); }
    const QList<SystemContact>& contacts() const override { return list; }
    std::optional<SystemContact> findByAddress(const QString& a) const override {
        for (const SystemContact& c : list)
            if (c.address.compare(a, Qt::CaseInsensitive) == 0)
                return c;
        return std::nullopt;
    }
    std::optional<SystemContact> findByName(const QString&) const override { return {}; }
    QStringList warnings() const override { return {}; }
};

class Picker : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        system.list << SystemContact{"Sys One", "one@sys.de"} << SystemContact{"Broken", "nope"};
    }
    // The own address book in the store's file, before the picker opens.
    ContactStore contacts() { return ContactStore(dm->connection()); }

    RecipientPicker& open() {
        book = std::make_unique<OwnAddressBook>(*dm, system);
        form = std::make_unique<RecipientPicker>(*book, prompter);
        // Each showing of the editor takes the next scripted typing; none
        // left is Cancel.
        form->runEditor = [this](ContactDialog& editor) {
            shownNames << editor.edName->text();
            if (typing.empty())
                return int(QDialog::Rejected);
            const auto [name, address] = typing.front();
            typing.pop_front();
            editor.setValues(name, address);
            editor.bnOKClick();
            return editor.result();
        };
        form->runPicker = [] { return int(QDialog::Accepted); };
        form->pick();
        return *form;
    }
    std::array<bool, 6> addRemoveEnabled() const {
        std::array<bool, 6> e{};
        for (int f = 0; f < 3; ++f) {
            e[f] = form->btnAdd[f]->isEnabled();
            e[3 + f] = form->btnRemove[f]->isEnabled();
        }
        return e;
    }

    ListedSystemBook system;
    ScriptedPrompter prompter;
    std::unique_ptr<OwnAddressBook> book;
    std::unique_ptr<RecipientPicker> form;
    std::deque<std::pair<QString, QString>> typing;
    QStringList shownNames;
};

TEST_F(Picker, EmptyBookEnablesOnlyAddContact) {
    RecipientPicker& f = open();
    EXPECT_TRUE(f.btnAddContact->isEnabled());
    EXPECT_FALSE(f.btnEditContact->isEnabled());
    EXPECT_FALSE(f.btnDeleteContact->isEnabled());
    EXPECT_EQ(addRemoveEnabled(), (std::array<bool, 6>{}));
    EXPECT_EQ(AccessibleNames::nameless(&f), "");
    EXPECT_EQ(AccessibleNames::nameless(&f.editor()), "");
}

TEST_F(Picker, AddingTwiceListsOnceAndRemovingSelectsTheNewLast) {
    contacts().addContact("Ann", "ann@bc.de");
    contacts().addContact("Bob", "bob@bc.de");
    contacts().addContact("Cy", "cy@bc.de");
    RecipientPicker& f = open();
    f.btnAdd[RecipientPicker::To]->click();
    f.btnAdd[RecipientPicker::To]->click();
    EXPECT_EQ(f.list(RecipientPicker::To).entries(), QStringList{"\"Ann\" <ann@bc.de>"});
    EXPECT_EQ(f.list(RecipientPicker::To).selected(), 0);
    f.setCurrentContact(1);
    f.btnAdd[RecipientPicker::To]->click();
    f.setCurrentContact(2);
    f.btnAdd[RecipientPicker::To]->click();
    f.selectEntry(RecipientPicker::To, 2);
    f.btnRemove[RecipientPicker::To]->click();
    EXPECT_EQ(f.list(RecipientPicker::To).entries().size(), 2);
    EXPECT_EQ(f.list(RecipientPicker::To).selected(), 1);
    EXPECT_TRUE(f.btnRemove[RecipientPicker::To]->isEnabled());
}

TEST_F(Picker, InvalidStoredAddressCannotBeAdded) {
    contacts().addContact("Bad", "bad@x");
    RecipientPicker& f = open();
    EXPECT_FALSE(f.btnAdd[RecipientPicker::To]->isEnabled());
    ASSERT_TRUE(f.btnAdd[RecipientPicker::CC]->isEnabled());
    f.btnAdd[RecipientPicker::CC]->click();
    f.btnAdd[RecipientPicker::BCC]->click();
    EXPECT_TRUE(f.list(RecipientPicker::CC).isEmpty());
    EXPECT_TRUE(f.list(RecipientPicker::BCC).isEmpty());
}

TEST_F(Picker, DuplicateNameShowsTheEditorAgainWithWhatWasTyped) {
    contacts().addContact("Ann", "ann@bc.de");
    RecipientPicker& f = open();
    typing = {{"ann", "a2@bc.de"}, {"ann2", "a2@bc.de"}};
    f.btnAddContact->click();
    EXPECT_EQ(prompter.texts(), QStringList{"Contact \"ann\" already exists!"});
    EXPECT_EQ(shownNames, (QStringList{"", "ann"}));
    EXPECT_EQ(f.contacts().rowCount(), 2);
    EXPECT_EQ(f.current()->Name, QStringLiteral("ann2"));
}

TEST_F(Picker, EditorRefusesAnInvalidAddress) {
    RecipientPicker& f = open();
    typing = {{" New ", "new@x"}};
    f.btnAddContact->click();
    EXPECT_EQ(prompter.texts(), QStringList{ContactDialog::InvalidText});
    EXPECT_EQ(f.editor().edName->text(), QStringLiteral("New")); // trimmed
    EXPECT_EQ(f.editor().windowTitle(), QStringLiteral("New Properties"));
    EXPECT_EQ(f.contacts().rowCount(), 0);
    f.editor().edEmail->clear();
    EXPECT_FALSE(f.editor().bnOK->isEnabled());
}

TEST_F(Picker, RenameAndDeleteFollowInTheLists) {
    contacts().addContact("Ann", "ann@bc.de");
    RecipientPicker& f = open();
    f.setLists(
        {QStringList{"x@bc.de", "\"Ann\" <ann@bc.de>"}, {}, QStringList{"\"Ann\" <ann@bc.de>"}});
    typing = {{"Anna", "anna@bc.de"}};
    f.btnEditContact->click();
    const QString renamed = "\"Anna\" <anna@bc.de>";
    EXPECT_EQ(f.list(RecipientPicker::To).entries(), (QStringList{"x@bc.de", renamed}));
    EXPECT_EQ(f.list(RecipientPicker::BCC).entries(), QStringList{renamed});
    EXPECT_EQ(contacts().contacts()[0].Address, QStringLiteral("anna@bc.de"));

    prompter.answer(Prompter::Answer::Yes);
    f.btnDeleteContact->click();
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("Are you sure you want to delete contact \"Anna\"?"));
    EXPECT_EQ(f.list(RecipientPicker::To).entries(), QStringList{"x@bc.de"});
    EXPECT_TRUE(f.list(RecipientPicker::BCC).isEmpty());
    EXPECT_TRUE(contacts().contacts().isEmpty());
    EXPECT_FALSE(f.btnEditContact->isEnabled());
}

TEST_F(Picker, SearchByEmailIgnoresCase) {
    contacts().addContact("Zed", "zed@bc.de");
    contacts().addContact("Ann", "AnnLee@bc.de");
    contacts().addContact("Bob", "ann@bc.de");
    RecipientPicker& f = open();
    f.cbSearchBy->setCurrentIndex(1);
    f.edSearch->setText("ANN");
    EXPECT_EQ(f.currentContact(), 1);
    f.edSearch->setText("annlee@bc.de and more");
    EXPECT_EQ(f.currentContact(), 1); // nothing passes: stays
    f.cbSearchBy->setCurrentIndex(0);
    f.edSearch->setText("b");
    EXPECT_EQ(f.currentContact(), 2);
}

TEST_F(Picker, SystemBookPage) {
    contacts().addContact("Sys One", "other@bc.de");
    RecipientPicker& f = open();
    f.PageControl1->setCurrentWidget(f.tsWAB);
    EXPECT_FALSE(f.btnAdd[RecipientPicker::To]->isEnabled());
    f.cbSearchBy->setCurrentIndex(1);
    f.edSearch->setText("NO");
    EXPECT_EQ(f.selectedSystemContact(), 1);
    EXPECT_FALSE(f.btnAdd[RecipientPicker::CC]->isEnabled()); // "nope" is no address
    f.selectSystemContact(0);
    f.btnAdd[RecipientPicker::CC]->click();
    EXPECT_EQ(f.list(RecipientPicker::CC).entries(), QStringList{"\"Sys One\" <one@sys.de>"});
    EXPECT_EQ(f.list(RecipientPicker::CC).selected(), -1); // only own contacts select

    f.pmContactsPopup();
    EXPECT_TRUE(f.CopyToPVAB1->isVisible());
    f.CopyToPVAB1->trigger();
    EXPECT_EQ(prompter.texts(), QStringList{"Contact \"Sys One\" already exists!"});
    f.selectSystemContact(1);
    f.CopyToPVAB1->trigger(); // copied untested
    EXPECT_EQ(contacts().contactByName("Broken")->Address, QStringLiteral("nope"));
    f.CopyToClipboard1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\"Broken\" <nope>"));
}

TEST_F(Picker, UnavailableSystemBookRefusesItsPage) {
    system.list.clear();
    RecipientPicker& f = open();
    EXPECT_FALSE(f.PageControl1->isTabEnabled(1));
    f.pmContactsPopup();
    EXPECT_FALSE(f.CopyToPVAB1->isVisible());
    EXPECT_FALSE(f.CopyToClipboard1->isEnabled());
}

} // namespace

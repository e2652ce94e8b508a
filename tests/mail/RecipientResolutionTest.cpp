/*
 * Tests recipient resolution against an in-memory fake of the two address books and a scripted
 * dialog object that records every question and report. Each Resolution test passes To, Cc and Bcc
 * texts through resolveRecipients. It then checks the joined entry texts, what the dialogs were
 * told and how the own book changed. A parameterised suite runs the shared recipient-text table
 * through collectRecipients and compares the first picker list with entries built from the table's
 * expected people. Dialog answers come from a queue, so any test that leads to a question must
 * queue an answer first.
 */
#include "mail/RecipientResolution.h"
#include "mail/RecipientFields.h"

#include "RecipientTextCases.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// One address-book row; selected records that resolution chose it.
struct Person {
    QString name;
    QString address;
    bool selected = false;
};

// The two address books as lists, looked up the way the real ones are.
class FakeBooks : public RecipientBooks {
public:
    QList<Person> own;
    QList<Person> system;

    // Marks only the first row whose address matches ignoring case; with no match nothing changes
    // and false is returned.
    bool selectOwnByAddress(const QString& address) override {
        for (Person& p : own) {
            if (p.address.compare(address, Qt::CaseInsensitive) == 0) {
                p.selected = true;
                return true;
            }
        }
        return false;
    }
    bool ownNameExists(const QString& name) override {
        for (const Person& p : own) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // Rows added here start selected, which AsksOnceAndMakesNamesUnique checks.
    void addOwn(const QString& name, const QString& address) override {
        own << Person{name, address, true};
    }
    // Gives the name of the first system row whose address matches ignoring case, or nothing.
    std::optional<QString> systemNameOf(const QString& address) override {
        for (const Person& p : system) {
            if (p.address.compare(address, Qt::CaseInsensitive) == 0)
                return p.name;
        }
        return std::nullopt;
    }
};

class ScriptedDialogs : public ResolutionDialogs {
public:
    std::deque<bool> answers;
    bool pickAnswer = true;
    QStringList said;
    std::array<QStringList, 3> picked;

    // Records the question, then takes the next queued answer; front() on an empty deque is
    // undefined behaviour, so the queue must hold one answer per question.
    bool askAddContacts(const QString& question) override {
        said << QStringLiteral("ask: ") + question;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void reportInvalid(const QString& text) override { said << QStringLiteral("invalid: ") + text; }
    // Keeps a copy of the lists as the picker received them, leaves them as they are, and accepts
    // or cancels by pickAnswer.
    bool pick(std::array<QStringList, 3>& lists) override {
        picked = lists;
        return pickAnswer;
    }
};

class Resolution : public testing::Test {
protected:
    // Cc and Bcc default to empty and adding new contacts to off, so most tests pass only what
    // they check.
    std::optional<RecipientTexts> resolve(const QString& to, const QString& cc = {},
                                          const QString& bcc = {}, bool addNew = false) {
        return resolveRecipients({to, cc, bcc}, books, addNew, dialogs);
    }
    FakeBooks books;
    ScriptedDialogs dialogs;
};

// Bare addresses take themselves as the quoted name, the empty pieces from ";;" and a trailing ";"
// give no entry, and entries are joined by "," without a blank.
TEST_F(Resolution, TypedAddressesBecomeEntries) {
    const auto texts = resolve(QStringLiteral("a@bc.de, b@bc.de"), QStringLiteral("N <c@bc.de>;"),
                               QStringLiteral("\"M\" <d@bc.de>;;<e@bc.de>"));
    ASSERT_TRUE(texts);
    EXPECT_EQ((*texts)[0], QStringLiteral("\"a@bc.de\" <a@bc.de>,\"b@bc.de\" <b@bc.de>"));
    EXPECT_EQ((*texts)[1], QStringLiteral("\"N\" <c@bc.de>"));
    EXPECT_EQ((*texts)[2], QStringLiteral("\"M\" <d@bc.de>,\"e@bc.de\" <e@bc.de>"));
    EXPECT_TRUE(dialogs.said.isEmpty()) << dialogs.said.join('|').toStdString();
}

TEST_F(Resolution, QuotedCommaNoLongerBreaksTheName) {
    const auto texts = resolve(QStringLiteral("\"Lee, Ann\" <a@bc.de>"));
    ASSERT_TRUE(texts);
    EXPECT_EQ((*texts)[0], QStringLiteral("\"Lee, Ann\" <a@bc.de>"));
    EXPECT_TRUE(dialogs.said.isEmpty());
    // What was written reads back the same.
    EXPECT_EQ(resolve((*texts)[0]), texts);
}

// The stored name is not used: the typed name stays in the entry while the matching row, found
// despite different case, is selected.
TEST_F(Resolution, OwnBookMatchesIgnoringCaseAndKeepsTheTypedName) {
    books.own << Person{"Stored", "A@BC.DE"};
    const auto texts = resolve(QStringLiteral("Typed <a@bc.de>"));
    ASSERT_TRUE(texts);
    EXPECT_EQ((*texts)[0], QStringLiteral("\"Typed\" <a@bc.de>"));
    EXPECT_TRUE(books.own[0].selected);
}

// With adding on, a system-book hit supplies the display name and the own book stays empty, so no
// question is asked and no answer is needed.
TEST_F(Resolution, SystemBookGivesItsDisplayName) {
    books.system << Person{"Ann Lee", "ann@bc.de"};
    const auto texts = resolve(QStringLiteral("ANN@bc.de"), {}, {}, true);
    ASSERT_TRUE(texts);
    EXPECT_EQ((*texts)[0], QStringLiteral("\"Ann Lee\" <ANN@bc.de>"));
    EXPECT_TRUE(books.own.isEmpty());
}

TEST_F(Resolution, AsksOnceAndMakesNamesUnique) {
    books.own << Person{"N", "n@bc.de"} << Person{"n_", "other@bc.de"};
    dialogs.answers = {true};
    // Two unknown addresses in two fields still lead to a single question.
    const auto texts = resolve(QStringLiteral("N <x@bc.de>"), QStringLiteral("y@bc.de"), {}, true);
    ASSERT_TRUE(texts);
    EXPECT_EQ(dialogs.said, QStringList{QStringLiteral("ask: ") +
                                        QLatin1String(RecipientFields::AddContactsQuestion)});
    ASSERT_EQ(books.own.size(), 4);
    EXPECT_EQ(books.own[2].name, QStringLiteral("N__"));
    EXPECT_EQ(books.own[3].name, QStringLiteral("y@bc.de"));
    EXPECT_TRUE(books.own[2].selected && books.own[3].selected);
    // The entry keeps the typed name, not the one made unique.
    EXPECT_EQ((*texts)[0], QStringLiteral("\"N\" <x@bc.de>"));
}

// One "no" covers all three unknown addresses in To and Cc; they are still listed, only not added.
TEST_F(Resolution, NoToTheQuestionAddsNothingAndAsksNoMore) {
    dialogs.answers = {false};
    const auto texts =
        resolve(QStringLiteral("x@bc.de, y@bc.de"), QStringLiteral("z@bc.de"), {}, true);
    ASSERT_TRUE(texts);
    EXPECT_EQ(dialogs.said.size(), 1);
    EXPECT_TRUE(books.own.isEmpty());
    EXPECT_EQ((*texts)[1], QStringLiteral("\"z@bc.de\" <z@bc.de>"));
}

TEST_F(Resolution, OptionOffListsWithoutAsking) {
    const auto texts = resolve(QStringLiteral("x@bc.de"), {}, {}, false);
    ASSERT_TRUE(texts);
    EXPECT_EQ((*texts)[0], QStringLiteral("\"x@bc.de\" <x@bc.de>"));
    EXPECT_TRUE(dialogs.said.isEmpty());
    EXPECT_TRUE(books.own.isEmpty());
}

// Four pieces appear in no field while the single report carries a count of 3, and the own-book
// row for bad@x is still selected.
TEST_F(Resolution, InvalidAddressesAreCountedOverAllFieldsAndLeftOut) {
    // Known to a book or not, an invalid address is never listed.
    books.own << Person{"Bad", "bad@x"};
    const auto texts = resolve(QStringLiteral("one, a@bc.de"), QStringLiteral("two@"),
                               QStringLiteral("three@b.c; bad@x"));
    ASSERT_TRUE(texts);
    EXPECT_EQ(dialogs.said,
              QStringList{QStringLiteral("invalid: ") + RecipientFields::invalidAddressesText(3)});
    EXPECT_EQ((*texts)[0], QStringLiteral("\"a@bc.de\" <a@bc.de>"));
    EXPECT_TRUE((*texts)[1].isEmpty());
    EXPECT_TRUE((*texts)[2].isEmpty());
    EXPECT_TRUE(books.own[0].selected);
}

class TypedText : public testing::TestWithParam<RecipientTextCase> {};

// Entries are built from the table as resolution builds them: a blank name falls back to the
// address, and invalid addresses are counted instead of listed.
TEST_P(TypedText, ReachesThePickerAsTheGrammarReadsIt) {
    FakeBooks books;
    ScriptedDialogs dialogs;
    const CollectedRecipients collected =
        collectRecipients({QString::fromUtf8(GetParam().text)}, books, false, dialogs);
    QStringList entries;
    int invalid = 0;
    for (const MailAddress& p : GetParam().people) {
        if (!RecipientFields::isValidEmail(p.address))
            ++invalid;
        else
            entries << RecipientFields::entry(p.name.isEmpty() ? p.address : p.name, p.address);
    }
    EXPECT_EQ(collected.lists[0], entries);
    EXPECT_EQ(collected.invalidCount, invalid);
}

// Each instance is named after its table row's name.
INSTANTIATE_TEST_SUITE_P(Grammar, TypedText, testing::ValuesIn(recipientTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancelling the picker gives no texts, but the contact added after the "yes" stays in the own
// book, so the book changes before the picker is shown.
TEST_F(Resolution, CancelledPickerGivesNothingButKeepsBookChanges) {
    dialogs.pickAnswer = false;
    dialogs.answers = {true};
    EXPECT_FALSE(resolve(QStringLiteral("x@bc.de"), {}, {}, true));
    EXPECT_EQ(books.own.size(), 1);
}

// The picker only rewrites lists[1], so the To entry comes out as typed; with valid input and
// adding off nothing is said.
TEST_F(Resolution, PickedListsAreJoinedWholeHoweverLong) {
    struct Picker : ScriptedDialogs {
        bool pick(std::array<QStringList, 3>& lists) override {
            lists[1] = QStringList(
                10, QStringLiteral("\"n\" <%1@example.org>").arg(QString(16, QLatin1Char('a'))));
            return true;
        }
    } picker;
    const auto texts = resolveRecipients({QStringLiteral("a@bc.de")}, books, false, picker);
    ASSERT_TRUE(texts);
    EXPECT_EQ((*texts)[0], QStringLiteral("\"a@bc.de\" <a@bc.de>"));
    // Ten entries of 34 characters, 349 with their commas: all of them arrive.
    const MailAddressList cc = parseAddressList((*texts)[1]);
    ASSERT_EQ(cc.size(), 10);
    EXPECT_EQ(cc.last().address,
              QStringLiteral("%1@example.org").arg(QString(16, QLatin1Char('a'))));
    EXPECT_TRUE(picker.said.isEmpty());
}

} // namespace

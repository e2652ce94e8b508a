// Resolving 50 typed recipients and showing the picker, with the own
// address book holding 1,000 or 100,000 contacts and 10,000 contacts in the
// desktop's address book.  The larger own book should cost at most twice
// the smaller one: lookups go through an index, the grid reads one page.

#include "BenchPrompter.h"
#include "addressbook/ContactStore.h"
#include "addressbook/OwnAddressBook.h"
#include "addressbook/RecipientPicker.h"
#include "addressbook/SystemAddressBook.h"
#include "mail/RecipientResolution.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A desktop address book held in a plain list of the same 10,000 entries in both runs. An address
// lookup scans it in order and ignores case, a name lookup never finds anyone, and the book is
// always available without warnings.
class ListedBook : public SystemAddressBook {
public:
    QList<SystemContact> list;
    bool available() const override { return true; }
    const QList<SystemContact>& contacts() const override { return list; }
    std::optional<SystemContact> findByAddress(const QString& a) const override {
        // Each lookup walks the list from the start and returns the first match, so a miss costs
        // all 10,000 comparisons.
        for (const SystemContact& c : list)
            if (c.address.compare(a, Qt::CaseInsensitive) == 0)
                return c;
        return std::nullopt;
    }
    std::optional<SystemContact> findByName(const QString&) const override { return {}; }
    QStringList warnings() const override { return {}; }
};

// Answers the resolution's questions without a user: contacts are never added, invalid addresses
// are ignored, and a pick goes through the real picker.
class PickerDialogs : public ResolutionDialogs {
public:
    explicit PickerDialogs(RecipientPicker& picker)
        : m_picker(picker) {}
    bool askAddContacts(const QString&) override { return false; }
    void reportInvalid(const QString&) override {}
    // The lists are passed to the picker as they come; the result is true only when the picker
    // runner reports Accepted.
    bool pick(std::array<QStringList, 3>& lists) override {
        m_picker.setLists(lists);
        return m_picker.pick() == QDialog::Accepted;
    }

private:
    RecipientPicker& m_picker;
};

// The store, the contacts and the typed text are built once per argument; only the loop at the end
// is timed.
void BM_ResolveAndPick(benchmark::State& state) {
    const int own = int(state.range(0));
    QTemporaryDir dir;
    MessageStore dm(dir.filePath("tmp"));
    QString why;
    if (!MessageStore::createEmpty(dir.filePath("data"), &why) ||
        !dm.open(dir.filePath("data"), &why)) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    ContactStore contacts(dm.connection());
    // All the own contacts are added inside one transaction on the store's connection.
    dm.connection().exec("BEGIN");
    for (int i = 0; i < own; ++i)
        contacts.addContact(QStringLiteral("Person %1").arg(i), QStringLiteral("p%1@bc.de").arg(i));
    dm.connection().exec("COMMIT");
    ListedBook system;
    for (int i = 0; i < 10000; ++i)
        system.list << SystemContact{QStringLiteral("Desk %1").arg(i),
                                     QStringLiteral("d%1@desk.de").arg(i)};

    // 50 typed: 20 in the own book (spread over it), 15 in the desktop's,
    // 15 in neither.
    QStringList typed;
    // Typed in upper case against addresses stored in lower case, so these hit the own book only
    // if the lookup ignores case. With 1,000 contacts the step is 50 (p0 to p950); with 100,000 it
    // is 5,000 (p0 to p95000).
    for (int i = 0; i < 20; ++i)
        typed << QStringLiteral("P%1@BC.DE").arg(i * (own / 20));
    // Steps of 600 give d0 to d8400, all within the desktop book's 10,000 entries.
    for (int i = 0; i < 15; ++i)
        typed << QStringLiteral("d%1@desk.de").arg(i * 600);
    for (int i = 0; i < 15; ++i)
        typed << QStringLiteral("new%1@else.de").arg(i);
    // The three fields take 20, 15 and 15 addresses; the first two are joined by commas and the
    // third by semicolons.
    const RecipientTexts fields{typed.mid(0, 20).join(','), typed.mid(20, 15).join(','),
                                typed.mid(35).join(';')};

    BenchPrompter prompter(Prompter::Answer::No, false);
    OwnAddressBook book(dm, system);
    RecipientPicker picker(book, prompter);
    // The picker is shown, laid out and painted once, then hidden and reported as accepted, so
    // every pick returns without waiting for a user.
    picker.setPickerRunner([&] {
        picker.show();
        QApplication::processEvents(); // lays out and paints the visible rows
        picker.hide();
        return int(QDialog::Accepted);
    });
    PickerDialogs dialogs(picker);
    for (auto _ : state) {
        const auto texts = resolveRecipients(fields, book, false, dialogs);
        benchmark::DoNotOptimize(texts);
    }
}
// The own book's size is the range argument: one run with 1,000 contacts and one with 100,000,
// reported in milliseconds.
BENCHMARK(BM_ResolveAndPick)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The platform is set before QApplication is built, as Qt picks it then, so the windows need
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

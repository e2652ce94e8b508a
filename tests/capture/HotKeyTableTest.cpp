/*
 * Tests pin down the hot-key table: the offered items in their order, the 16-bit value of each,
 * with the key in the low byte and Shift, Ctrl and Alt as high bits, and the text each item is
 * spelled with. valueOf and positionOf accept any case and modifier order, while textOf spells
 * values back, even for combinations the list does not offer. keysymOf and modifiersOf turn a
 * value into what the system grabs. fromStored and toStored round-trip the settings text, where a
 * null text means the default and an empty one means no key.
 */
#include "capture/HotKeyTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace HotKeyTable;

// Walks every item and checks that all lookups agree: the text parses to the value at the same
// position, that value spells back to the same text, and the position is found whatever the case.
TEST(HotKeyTableTest, EveryItemReadsBackToItsPositionValueAndSpelling) {
    ASSERT_EQ(texts().size(), Count);
    std::set<quint16> values;
    for (int i = 0; i < Count; ++i) {
        const QString& text = texts()[i];
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(valueOf(text), valueAt(i));
        EXPECT_EQ(textOf(valueAt(i)), text);
        EXPECT_EQ(positionOf(text), i);
        EXPECT_EQ(positionOf(text.toLower()), i);
        EXPECT_EQ(positionOf(text.toUpper()), i);
        // Every offered value needs a nonzero keysym, since 0 is what keysymOf gives for a value
        // that names no key.
        EXPECT_NE(keysymOf(valueAt(i)), 0u);
        values.insert(valueAt(i));
    }
    // A set collapses equal values, so a size below Count means two items share a value and a
    // lookup by value could not tell them apart.
    EXPECT_EQ(values.size(), size_t(Count)) << "two items with one value";
    // Positions outside 0..Count-1 give 0, the same value that means no key.
    EXPECT_EQ(valueAt(-1), 0);
    EXPECT_EQ(valueAt(Count), 0);
}

// Checks the first and last item of each block, so a block inserted, dropped or resized shifts a
// neighbour and fails here. The values show the bits: 0x4000 is Ctrl, 0x8000 Alt and 0x2000 Shift,
// OR-ed onto the key in the low byte, so Ctrl+Alt+A is 0x4000 | 0x8000 | 0x41 = 0xC041.
TEST(HotKeyTableTest, BlocksStartAndEndWhereThePreferencesListThem) {
    const struct {
        int position;
        const char* text;
        quint16 value;
    } cases[] = {
        {0, "Ctrl+A", 0x4041},
        {25, "Ctrl+Z", 0x405A},
        {26, "Ctrl+Alt+A", 0xC041},
        {51, "Ctrl+Alt+Z", 0xC05A},
        {52, "F1", 0x0070},
        {63, "F12", 0x007B},
        {64, "Ctrl+F1", 0x4070},
        {65, "Ctrl+F2", 0x4071},
        {66, "Ctrl+F3", 0x4072},
        {75, "Ctrl+F12", 0x407B},
        {76, "Shift+F1", 0x2070},
        {87, "Shift+F12", 0x207B},
        {88, "Ctrl+Shift+F1", 0x6070},
        {99, "Ctrl+Shift+F12", 0x607B},
        {100, "Ins", 0x002D},
        {101, "Shift+Ins", 0x202D},
        {102, "Ctrl+Ins", 0x402D},
        {103, "Del", 0x002E},
        {104, "Shift+Del", 0x202E},
        {105, "Ctrl+Del", 0x402E},
        {106, "Alt+BkSp", 0x8008},
        {107, "Shift+Alt+BkSp", 0xA008},
        {108, "Print", 0x002C},
        {109, "Shift+Print", 0x202C},
        {110, "Ctrl+Print", 0x402C},
        {111, "Alt+Print", 0x802C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(texts()[c.position], QLatin1String(c.text));
        EXPECT_EQ(valueAt(c.position), c.value);
    }
    // The three default positions must stay on the Ctrl+F1 to Ctrl+F3 items at 64 to 66.
    EXPECT_EQ(texts()[DefaultWindowPosition], QLatin1String("Ctrl+F1"));
    EXPECT_EQ(texts()[DefaultDesktopPosition], QLatin1String("Ctrl+F2"));
    EXPECT_EQ(texts()[DefaultBrowserPosition], QLatin1String("Ctrl+F3"));
}

// Parsing splits on '+', takes each modifier at most once in any order and needs exactly one known
// key at the end; anything else, including a leading space, gives nullopt rather than a partial
// value.
TEST(HotKeyTableTest, TextsParseInAnyCaseAndModifierOrder) {
    const struct {
        const char* text;
        std::optional<quint16> value;
    } cases[] = {
        {"alt+ctrl+x", 0xC058},
        {"ALT+CTRL+X", 0xC058},
        {"shift+CTRL+f12", 0x607B},
        {"alt+shift+bksp", 0xA008},
        {"Shift+Ctrl+Alt+Del", 0xE02E},
        {"Alt+X", 0x8058}, // not offered by the list, still a combination
        {"space", 0x0020},
        {"Enter", 0x000D},
        {"ESC", 0x001B},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl", std::nullopt},
        {"+A", std::nullopt},
        {"Hyper+Q", std::nullopt},
        {"Ctrl+Ctrl+A", std::nullopt},
        {"Ctrl+AB", std::nullopt},
        {"F13", std::nullopt},
        {"F0", std::nullopt},
        {" Ctrl+A", std::nullopt},
        {"Ctrl+A+Alt", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueOf(QLatin1String(c.text)), c.value);
    }
    // A reordered spelling still finds its item, while a valid combination that no item offers
    // gives -1.
    EXPECT_EQ(positionOf(QStringLiteral("ctrl+f1")), 64);
    EXPECT_EQ(positionOf(QStringLiteral("shift+ctrl+F1")), 88);
    EXPECT_EQ(positionOf(QStringLiteral("Alt+X")), -1);
    EXPECT_EQ(positionOf(QStringLiteral("Hyper+Q")), -1);
    EXPECT_EQ(positionOf(QString()), -1);
}

// Values the list holds spell as the list does, but others are built from the bits in Shift, Ctrl,
// Alt order, so 0xE041 reads Shift+Ctrl+Alt+A; an empty text marks a value that names no key.
TEST(HotKeyTableTest, ValuesOutsideTheListAreSpelledShiftCtrlAlt) {
    EXPECT_EQ(textOf(0x8058), QLatin1String("Alt+X"));
    EXPECT_EQ(textOf(0xE041), QLatin1String("Shift+Ctrl+Alt+A"));
    EXPECT_EQ(textOf(0x6041), QLatin1String("Shift+Ctrl+A"));
    EXPECT_EQ(textOf(0x0020), QLatin1String("Space"));
    EXPECT_EQ(textOf(0x801B), QLatin1String("Alt+Esc"));
    EXPECT_TRUE(textOf(0).isEmpty());
    EXPECT_TRUE(textOf(0x4000).isEmpty()) << "modifiers without a key";
    EXPECT_TRUE(textOf(0x40FF).isEmpty()) << "unknown key";
    EXPECT_TRUE(textOf(0x1041).isEmpty()) << "bit that is no modifier";
}

// keysymOf maps the low byte to the system's keysym and gives 0 when there is none; a letter maps
// to its lowercase keysym, so 0x4041 gives 0x61.
TEST(HotKeyTableTest, KeysymsAndModifiersForTheSystem) {
    const struct {
        quint16 value;
        quint32 keysym;
    } cases[] = {
        {0x4041, 0x61},   {0x405A, 0x7a},   {0x0070, 0xffbe}, {0x007B, 0xffc9},
        {0x002D, 0xff63}, {0x002E, 0xffff}, {0x8008, 0xff08}, {0x0020, 0x20},
        {0x000D, 0xff0d}, {0x001B, 0xff1b}, {0x802C, 0xff61}, {0x0000, 0},
        {0x4000, 0},      {0x40FF, 0},      {0x0061, 0}, // 'a' is no virtual-key code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(keysymOf(c.value), c.keysym);
    }
    // modifiersOf reads only the high bits, so the key byte does not change the result.
    EXPECT_EQ(modifiersOf(0x0070), Qt::NoModifier);
    EXPECT_EQ(modifiersOf(0x2070), Qt::ShiftModifier);
    EXPECT_EQ(modifiersOf(0x4070), Qt::ControlModifier);
    EXPECT_EQ(modifiersOf(0x8008), Qt::AltModifier);
    EXPECT_EQ(modifiersOf(0xE041), Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// fromStored parses the setting and finds the item it selects; a null text falls back to the given
// default, while an empty or unparsable one gives key 0 and position -1.
TEST(HotKeyTableTest, StoredTextsSelectItemsAndKeys) {
    const QString fallback = QStringLiteral("Ctrl+F2");
    const struct {
        QString text;
        quint16 key;
        int position;
    } cases[] = {
        {QString(), 0x4071, 65},                       // missing: the default
        {QStringLiteral("Ctrl+F1"), 0x4070, 64},       //
        {QStringLiteral("ctrl+shift+f3"), 0x6072, 90}, // other case and order
        {QStringLiteral("Alt+X"), 0x8058, -1},         // not in the list: key only
        {QStringLiteral("Nonsense"), 0, -1},           // names no key
        {QStringLiteral(""), 0, -1},                   // stored as "none"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const StoredHotKey stored = fromStored(c.text, fallback);
        EXPECT_EQ(stored.key, c.key);
        EXPECT_EQ(stored.position, c.position);
    }

    // A default outside the list still supplies its key, with no item selected.
    const StoredHotKey outsideDefault = fromStored(QString(), QStringLiteral("Alt+X"));
    EXPECT_EQ(outsideDefault.key, 0x8058);
    EXPECT_EQ(outsideDefault.position, -1);
}

// toStored writes an item's list spelling, which fromStored reads back to the same position.
TEST(HotKeyTableTest, StoredTextIsTheItemsSpellingOrEmpty) {
    EXPECT_EQ(toStored(64), QLatin1String("Ctrl+F1"));
    EXPECT_EQ(toStored(107), QLatin1String("Shift+Alt+BkSp"));
    EXPECT_EQ(fromStored(toStored(88), QStringLiteral("Ctrl+F1")).position, 88);

    // No item is stored as empty, not null: a null text would come back as
    // the default instead of "no key".
    for (int position : {-1, Count}) {
        const QString stored = toStored(position);
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_FALSE(stored.isNull());
        EXPECT_EQ(fromStored(stored, QStringLiteral("Ctrl+F1")).key, 0);
    }
}

} // namespace

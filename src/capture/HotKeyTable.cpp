/*
 * Converts the hot keys' shortcut values to text and back, and builds once the fixed list of 112
 * offered combinations beside an array of their values. Every lookup rests on keyNames, which ties
 * each Windows virtual-key code to a name and an X keysym. valueOf parses text against those
 * names. textOf prefers the list's spelling and composes one otherwise. fromStored and toStored
 * convert what the preferences keep.
 */
#include "capture/HotKeyTable.h"

#include <array>
#include <utility>
#include <vector>

namespace HotKeyTable {

namespace {

struct KeyName {
    quint8 virtualKey;
    QString name;
    quint32 keysym;
};

// Built on first use and kept from then on; letters use codes 0x41..0x5A, names A..Z and keysyms
// 0x61..0x7A, and F1..F12 use codes 0x70..0x7B.
const std::vector<KeyName>& keyNames() {
    static const std::vector<KeyName> names = [] {
        std::vector<KeyName> list;
        for (int i = 0; i < 26; ++i)
            list.push_back({quint8(0x41 + i), QString(QChar(u'A' + i)), quint32(0x61 + i)});
        for (int i = 0; i < 12; ++i)
            list.push_back(
                {quint8(0x70 + i), QStringLiteral("F%1").arg(i + 1), quint32(0xffbe + i)});
        list.push_back({0x2D, QStringLiteral("Ins"), 0xff63});
        list.push_back({0x2E, QStringLiteral("Del"), 0xffff});
        list.push_back({0x08, QStringLiteral("BkSp"), 0xff08});
        list.push_back({0x2C, QStringLiteral("Print"), 0xff61});
        // Only the window picker uses these three.
        list.push_back({0x20, QStringLiteral("Space"), 0x20});
        list.push_back({0x0D, QStringLiteral("Enter"), 0xff0d});
        list.push_back({0x1B, QStringLiteral("Esc"), 0xff1b});
        return list;
    }();
    return names;
}

// Only the low byte counts, so a value with modifiers still finds its key; a code without a name,
// 0 included, gives null.
const KeyName* keyOfVirtualKey(quint16 value) {
    const quint8 virtualKey = quint8(value & KeyMask);
    for (const KeyName& key : keyNames())
        if (key.virtualKey == virtualKey)
            return &key;
    return nullptr;
}

struct Table {
    QStringList texts;
    std::array<quint16, Count> values{};
};

const Table& table() {
    static const Table built = [] {
        Table t;
        const auto add = [&t](const QString& prefix, quint16 modifiers, quint8 virtualKey) {
            // The index is the count of texts so far, so values[i] and texts[i] always describe
            // the same combination; every code added here has a name, so the lookup is not null.
            t.values[t.texts.size()] = quint16(modifiers | virtualKey);
            t.texts << prefix + keyOfVirtualKey(virtualKey)->name;
        };
        for (quint8 letter = 0x41; letter <= 0x5A; ++letter)
            add(QStringLiteral("Ctrl+"), CtrlFlag, letter);
        for (quint8 letter = 0x41; letter <= 0x5A; ++letter)
            add(QStringLiteral("Ctrl+Alt+"), CtrlFlag | AltFlag, letter);
        // The list spells these blocks its own way ("Ctrl+Shift+"), which is
        // why textOf looks values up here before composing a name.
        const std::pair<QString, quint16> functionBlocks[] = {
            {QString(), 0},
            {QStringLiteral("Ctrl+"), CtrlFlag},
            {QStringLiteral("Shift+"), ShiftFlag},
            {QStringLiteral("Ctrl+Shift+"), CtrlFlag | ShiftFlag}};
        // Four blocks of F1..F12 at positions 52..99; Ctrl+F1 lands at 52 + 12 = 64,
        // DefaultWindowPosition.
        for (const auto& [prefix, modifiers] : functionBlocks)
            for (quint8 key = 0x70; key <= 0x7B; ++key)
                add(prefix, modifiers, key);
        add(QString(), 0, 0x2D);
        add(QStringLiteral("Shift+"), ShiftFlag, 0x2D);
        add(QStringLiteral("Ctrl+"), CtrlFlag, 0x2D);
        add(QString(), 0, 0x2E);
        add(QStringLiteral("Shift+"), ShiftFlag, 0x2E);
        add(QStringLiteral("Ctrl+"), CtrlFlag, 0x2E);
        add(QStringLiteral("Alt+"), AltFlag, 0x08);
        add(QStringLiteral("Shift+Alt+"), ShiftFlag | AltFlag, 0x08);
        // The key users look for first, after the blocks that stored
        // positions already point at.
        add(QString(), 0, 0x2C);
        add(QStringLiteral("Shift+"), ShiftFlag, 0x2C);
        add(QStringLiteral("Ctrl+"), CtrlFlag, 0x2C);
        add(QStringLiteral("Alt+"), AltFlag, 0x2C);
        Q_ASSERT(t.texts.size() == Count);
        return t;
    }();
    return built;
}

} // namespace

const QStringList& texts() {
    return table().texts;
}

quint16 valueAt(int position) {
    return position >= 0 && position < Count ? table().values[position] : 0;
}

std::optional<quint16> valueOf(const QString& text) {
    // Each part before the last must be a modifier and the last a key name: "alt+ctrl+x" gives
    // 0x8000 | 0x4000 | 0x58 = 0xC058, while an empty text or one ending in '+' leaves an empty
    // last part that names no key.
    const QStringList parts = text.split(QLatin1Char('+'));
    quint16 modifiers = 0;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        quint16 flag = 0;
        if (parts[i].compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            flag = ShiftFlag;
        else if (parts[i].compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            flag = CtrlFlag;
        else if (parts[i].compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            flag = AltFlag;
        // An unknown word or a repeated modifier rejects the whole text.
        if (!flag || (modifiers & flag))
            return std::nullopt;
        modifiers |= flag;
    }
    for (const KeyName& key : keyNames())
        if (parts.last().compare(key.name, Qt::CaseInsensitive) == 0)
            return quint16(modifiers | key.virtualKey);
    return std::nullopt;
}

QString textOf(quint16 value) {
    // A value outside the list, such as 0x6041, is composed as "Shift+Ctrl+A".
    const int position = positionOfValue(value);
    if (position >= 0)
        return texts()[position];
    const KeyName* key = keyOfVirtualKey(value);
    // Any bit outside the three flags and the low byte, or a key byte without a name, gives empty
    // text.
    if (!key || (value & ~(ModifierMask | KeyMask)))
        return QString();
    QString text;
    if (value & ShiftFlag)
        text += QLatin1String("Shift+");
    if (value & CtrlFlag)
        text += QLatin1String("Ctrl+");
    if (value & AltFlag)
        text += QLatin1String("Alt+");
    return text + key->name;
}

int positionOf(const QString& text) {
    const std::optional<quint16> value = valueOf(text);
    // A text that parses but is not offered, such as "Shift+A", gives -1.
    return value ? positionOfValue(*value) : -1;
}

int positionOfValue(quint16 value) {
    const auto& values = table().values;
    for (int i = 0; i < Count; ++i)
        if (values[i] == value)
            return i;
    return -1;
}

quint32 keysymOf(quint16 value) {
    const KeyName* key = keyOfVirtualKey(value);
    return key ? key->keysym : 0;
}

Qt::KeyboardModifiers modifiersOf(quint16 value) {
    Qt::KeyboardModifiers modifiers;
    if (value & ShiftFlag)
        modifiers |= Qt::ShiftModifier;
    if (value & CtrlFlag)
        modifiers |= Qt::ControlModifier;
    if (value & AltFlag)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

StoredHotKey fromStored(const QString& text, const QString& defaultText) {
    // Only a null text takes the default; an empty one parses to nothing and gives {0, -1}.
    const std::optional<quint16> value = valueOf(text.isNull() ? defaultText : text);
    if (!value)
        return {0, -1};
    // A valid combination outside the list keeps its key with position -1.
    return {*value, positionOfValue(*value)};
}

QString toStored(int position) {
    // Empty, never null: a null text reads back as "take the default".
    return position >= 0 && position < Count ? texts()[position] : QStringLiteral("");
}

} // namespace HotKeyTable

#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

// The shortcut values of the hot keys, as the preferences keep them: the
// low byte a Windows virtual-key code, the high bits the modifiers.  The
// text form reads "Shift+", "Ctrl+", "Alt+" and then the key's name.
namespace HotKeyTable {

constexpr quint16 ShiftFlag = 0x2000;
constexpr quint16 CtrlFlag = 0x4000;
constexpr quint16 AltFlag = 0x8000;
constexpr quint16 ModifierMask = ShiftFlag | CtrlFlag | AltFlag;
constexpr quint16 KeyMask = 0x00FF;

constexpr int Count = 112;

// The positions of the three capture keys' defaults ("Ctrl+F1".."Ctrl+F3").
constexpr int DefaultWindowPosition = 64;
constexpr int DefaultDesktopPosition = 65;
constexpr int DefaultBrowserPosition = 66;

// The 112 combinations the preferences offer, in the order they list them.
const QStringList& texts();

// The value of the item at `position`; 0 outside 0..Count-1.
quint16 valueAt(int position);

// The value of any well-formed combination, in any case and with the
// modifiers in any order ("alt+ctrl+x" is "Ctrl+Alt+X"); also for
// combinations the list does not offer.  std::nullopt when the text names
// no key or holds anything but Shift, Ctrl and Alt (each once) before it.
std::optional<quint16> valueOf(const QString& text);

// The list's own spelling for the list's values ("Ctrl+Shift+F1");
// otherwise the modifiers in the order Shift+, Ctrl+, Alt+.  Empty for a
// value without a known key or with bits that are no modifier.
QString textOf(quint16 value);

// The position of the text's combination in the list, -1 when the list
// does not offer it or the text names no combination.
int positionOf(const QString& text);
// The same for a value.
int positionOfValue(quint16 value);

// The X keysym of the value's key (letters as their lower-case keysyms);
// 0 when the value has no key.
quint32 keysymOf(quint16 value);

Qt::KeyboardModifiers modifiersOf(quint16 value);

// A hot key as the preferences keep it: the key to register and the item
// the preferences' list shows (-1 for none).
struct StoredHotKey {
    quint16 key;
    int position;
};

// A missing (null) text takes `defaultText`.  A text of the list, in any
// case, selects its item; any other text still sets the key it names (0 for
// none) but selects no item.
StoredHotKey fromStored(const QString& text, const QString& defaultText);

// What goes back to the preferences: the item's own spelling, or empty (not
// null) text for no item, which reads back as no key rather than the default.
QString toStored(int position);

} // namespace HotKeyTable

#pragma once

#include <QDialog>

class QPlainTextEdit;
class QSettings;
class GlobalHotKeys;
struct Preferences;

// Told once, at the first start on a desktop that keeps hot keys to
// itself: which key bindings to add in its keyboard settings, with the
// exact commands and a button that copies them.
class KeyBindingsNotice : public QDialog {
    Q_OBJECT
public:
    KeyBindingsNotice(const QString& commands, QWidget* parent = nullptr);

    // Shows the notice (without waiting for it) unless `keys` can bind keys
    // or it was shown before; remembers the showing in `settings`.
    static KeyBindingsNotice* showOnce(QSettings& settings, const Preferences& prefs,
                                       const GlobalHotKeys* keys, QWidget* parent);

    static constexpr const char* ShownKey = "KeyBindingsNoticeShown";

private:
    void copyCommands();

    QPlainTextEdit* m_commands = nullptr;
};

#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Writes the settings soon after they change, not only at a clean exit,
// so a logout, a kill or a lost display keeps every choice made before it.
// Changes are noticed where they are confirmed: any dialog of the program
// that closes (the preferences, the account editor, a file or folder choice
// that sets a folder, the subject builder), and whatever the owner reports
// through changed().
class SettingsWriter : public QObject {
    Q_OBJECT
public:
    // How long after a change the write waits, so the handler that made it
    // has finished and a burst of changes makes one write.
    static constexpr int DelayMs = 200;

    // `write` writes every setting (atomically: the store replaces its file
    // in one step).
    explicit SettingsWriter(std::function<void()> write, QObject* parent = nullptr);
    ~SettingsWriter() override;

    // Watches the application's dialogs.
    void watchDialogs();

public Q_SLOTS:
    void changed();
    // Writes now when a change is waiting (or `always`).
    void writeNow(bool always = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_write;
    QTimer m_delay;
};

#pragma once

#include "app/SettingsWriter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class MainWindow;
class Prompter;
class QSessionManager;
class RecoveryStore;
class SignalBridge;
class TabRecovery;

// Whatever way the run ends, nothing done in it is lost: the settings are
// written as they change, the unsaved tabs are kept for recovery, and
// SIGTERM, SIGHUP and SIGINT end the program like a shutdown without
// questions, with everything written first.  A run killed outright (or
// whose display went away) has its tabs on disk already, and the next
// start offers them back.
class SessionKeeper : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MainWindow& main;
        Prompter& prompter;
        QString tempFolder; // the private temporary folder; empty: no recovery
        std::function<void()> writeSettings;
    };
    explicit SessionKeeper(Parts parts, QObject* parent = nullptr);
    ~SessionKeeper() override;

    // From now on the tabs are kept; the tabs an earlier run left are
    // offered first.  Not for a run that only writes a capture to a file.
    void keepTabs();
    // After the event loop: a clean shutdown discards what was kept, an
    // end by a signal leaves it for the next start.
    void finish();

    bool endedBySignal() const { return m_endedBySignal; }
    SettingsWriter& settingsWriter() { return m_settings; }

private:
    void endBySignal(int number);
    // The session manager saves its state: everything goes to disk.
    void saveState(QSessionManager& manager);
    void flush();

    MainWindow& m_main;
    Prompter& m_prompter;
    QString m_tempFolder;
    SettingsWriter m_settings;
    std::unique_ptr<SignalBridge> m_signals;
    std::unique_ptr<RecoveryStore> m_store;
    std::unique_ptr<TabRecovery> m_recovery;
    bool m_endedBySignal = false;
};

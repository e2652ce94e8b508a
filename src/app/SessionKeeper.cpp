/*
 * Keeps settings and unsaved tabs on disk however the run ends. The settings writer is set up here
 * to watch closing dialogs and the archive-format menu. Termination signals reach endBySignal()
 * through the SignalBridge, and session-save requests reach saveState(); both flush the tabs and
 * settings. keepTabs() starts tab recovery once, and finish(), after the event loop, either keeps
 * the recovered tabs or discards them, depending on how the run ended.
 */
#include "app/SessionKeeper.h"

#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/TabRecovery.h"
#include "document/RecoveryStore.h"
#include "platform/SignalBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSessionManager>

SessionKeeper::SessionKeeper(Parts parts, QObject* parent)
    : QObject(parent)
    , m_main(parts.main)
    , m_prompter(parts.prompter)
    , m_tempFolder(parts.tempFolder)
    , m_settings(std::move(parts.writeSettings))
    , m_signals(std::make_unique<SignalBridge>()) {
    m_settings.watchDialogs();
    // The archive format is chosen from a menu, not a dialog.
    connect(&m_main.commands(), &MainCommands::formatChosen, &m_settings, &SettingsWriter::changed);
    connect(m_signals.get(), &SignalBridge::endRequested, this, &SessionKeeper::endBySignal);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::saveStateRequest, this, &SessionKeeper::saveState);
}

SessionKeeper::~SessionKeeper() = default;

void SessionKeeper::keepTabs() {
    // Does nothing without a temp folder or when recovery already runs. The store is made first
    // because the recovery object takes it by reference.
    if (m_tempFolder.isEmpty() || m_recovery)
        return;
    m_store =
        std::make_unique<RecoveryStore>(QDir(m_tempFolder).filePath(QStringLiteral("recovery")));
    m_recovery = std::make_unique<TabRecovery>(m_main.tabs(), m_main.files(), *m_store);
    // The main window is shown when offerLeftovers returns more than zero.
    if (m_recovery->offerLeftovers(m_prompter, m_tempFolder) > 0)
        m_main.showMain();
}

void SessionKeeper::flush() {
    if (m_recovery)
        m_recovery->flush();
    // Settings are written even when no tabs are being kept.
    m_settings.writeNow(true);
}

void SessionKeeper::endBySignal(int) {
    if (m_endedBySignal)
        return; // already ending: a second Ctrl+C changes nothing
    // The flag is set before anything else, so finish() keeps the tabs for the next start.
    m_endedBySignal = true;
    m_main.endWithoutQuestions();
    flush();
    // exit(), not quit(): the main window refuses to close by design; every
    // dialog's own loop ends as well.
    QCoreApplication::exit(0);
}

void SessionKeeper::saveState(QSessionManager&) {
    flush();
}

void SessionKeeper::finish() {
    if (!m_recovery)
        return;
    if (m_endedBySignal)
        m_recovery->flush();
    else
        m_recovery->discardAll();
    // The recovery object is released before the store it refers to.
    m_recovery.reset();
    m_store.reset();
}

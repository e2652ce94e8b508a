#pragma once

#include "app/CaptureRequest.h"

#include <QObject>

#include <functional>

class CommandCaptures;
class DBusService;
class MainWindow;
class QSettings;
class SingleInstance;
struct Preferences;

// What reaches the running copy from outside its windows: captures and
// files from a later start (through the single-instance socket) and from
// the session bus.  Both ways lead to the same commands.
class RemoteControl : public QObject {
    Q_OBJECT
public:
    RemoteControl(MainWindow& main, Preferences& prefs, SingleInstance& instance,
                  QSettings& settings, QObject* parent = nullptr);
    ~RemoteControl() override;

    // Claims com.kestrova.Pictavo on the session bus; false and *why when
    // that is not possible (the rest still works).
    bool startBus(QString* why);
    // A capture of this process's own command line.
    void capture(const CaptureRequest& request, std::function<void(const CaptureResult&)> done);

    CommandCaptures& captures() const { return *m_captures; }

    // The request map a later start sends, and its reading.
    static QVariantMap captureMessage(const CaptureRequest& request);

Q_SIGNALS:
    // A capture from outside went to a file or the clipboard while the
    // window stayed hidden: the desktop's notification should say so.
    void delivered(const QString& summary, const QString& body);

private:
    void serve(const QString& kind, const QVariantMap& options,
               std::function<void(const CaptureResult&)> done);

    MainWindow& m_main;
    QSettings& m_settings;
    CommandCaptures* m_captures = nullptr;
    DBusService* m_bus = nullptr;
};

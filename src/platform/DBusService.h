#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// The program on the session bus: the name com.kestrova.Pictavo with the
// object /com/kestrova/Pictavo, so that scripts, the desktop's keyboard
// settings and a desktop entry can reach the running copy (and, through
// the bus's activation file, start it).  What the calls do is the host's;
// this class only speaks the bus.
class DBusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrova.Pictavo")
public:
    static constexpr const char* ServiceName = "com.kestrova.Pictavo";
    static constexpr const char* ObjectPath = "/com/kestrova/Pictavo";

    using Reply = std::function<void(int outcome, const QString& message)>;
    struct Host {
        // Starts a capture; `reply` is called once it is over.
        std::function<void(const QString& kind, const QVariantMap& options, Reply reply)> capture;
        std::function<void(const QStringList& paths)> openFiles;
        std::function<void()> showMain;
    };

    explicit DBusService(Host host, QObject* parent = nullptr);
    ~DBusService() override;

    // Publishes the object and claims the name on the session bus.  False
    // and *why without a bus or when another process holds the name.
    bool start(QString* why = nullptr);

public Q_SLOTS:
    // The outcome (0 captured, 1 cancelled, 2 wrong request, 3 failed) and
    // in `message` the reason or where the picture went.  The answer comes
    // when the capture is over, however long the user takes.
    Q_SCRIPTABLE int Capture(const QString& kind, const QVariantMap& options, QString& message);
    // Absolute paths of files to open; nothing else is done with them.
    Q_SCRIPTABLE void OpenFiles(const QStringList& paths);
    Q_SCRIPTABLE void ShowMain();

private:
    Host m_host;
    bool m_registered = false;
};

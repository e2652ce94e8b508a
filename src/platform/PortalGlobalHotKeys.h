#pragma once

#include "platform/GlobalHotKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>

// Hot keys through org.freedesktop.portal.GlobalShortcuts: one session
// with a fixed token (so the desktop keeps the user's choices from run to
// run), its shortcuts named "hotkey-<id>" with our combination as the
// preferred trigger.  Plasma 5.27 binds the shortcuts handed to
// CreateSession; where the session comes back without them they are bound
// with BindShortcuts (the desktop may then ask the user).  Registrations
// of one event-loop turn are bound together, once the loop runs.
class PortalGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    explicit PortalGlobalHotKeys(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);
    ~PortalGlobalHotKeys() override;

    static bool available(const QDBusConnection& bus);

    // True: the desktop is asked for the key; whether it grants it shows
    // only later (in the log), as the desktop may ask the user first.
    bool registerKey(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) override;
    void unregisterKey(int id) override;
    void describeKey(int id, const QString& text) override;

    // The portal's spelling of a combination ("CTRL+ALT+F1"); empty for a
    // keysym it has no name for.
    static QString triggerOf(quint32 keysym, Qt::KeyboardModifiers modifiers);
    // The id a shortcut of ours carries, or -1.
    static int idOf(const QString& shortcutId);

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);

private:
    void scheduleBind();
    void bind();
    bool createSession();
    void closeSession();
    QVariant shortcutList() const;

    QDBusConnection m_bus;
    QMap<int, QString> m_triggers;     // id -> trigger, as registered now
    QMap<int, QString> m_descriptions; // id -> what it does
    QMap<int, QString> m_bound;        // what the session holds
    QString m_session;
    bool m_bindPending = false;
};

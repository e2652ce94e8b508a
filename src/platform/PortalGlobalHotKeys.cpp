/*
 * Maps registered hot keys onto one GlobalShortcuts portal session and turns its Activated signals
 * back into activated(id). registerKey and unregisterKey change only m_triggers and schedule a
 * bind for the next event-loop turn. bind closes any old session and creates a new one that
 * carries the whole list, then falls back to BindShortcuts when ListShortcuts shows fewer
 * shortcuts than are registered. m_bound records what the last successful bind held, so a turn
 * that ends where it began makes no D-Bus call. Every portal call waits through PortalRequest,
 * which keeps the event loop running meanwhile.
 */
#include "platform/PortalGlobalHotKeys.h"

#include "platform/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QLoggingCategory>
#include <QTimer>

// One shortcut as the portal passes it: a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
// Lets QVariant hold the struct, which shortcutList and shortcutsIn need.
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& shortcut) {
    // The structure markers make each entry the (sa{sv}) the portal expects instead of two loose
    // values.
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

namespace {

constexpr const char* Interface = "org.freedesktop.portal.GlobalShortcuts";
// Fixed, so that the desktop finds the same session (and the keys the
// user gave it) again at the next start.
constexpr const char* SessionToken = "pictavo_hotkeys";
constexpr int PortalTimeoutMs = 15000;

Q_LOGGING_CATEGORY(hotKeysLog, "pictavo.hotkeys")

QString shortcutId(int id) {
    // Must stay in the form idOf parses back: id 7 gives "hotkey-7".
    return QStringLiteral("hotkey-%1").arg(id);
}

QString pathOf(const QVariant& value) {
    // A string as the portal interface defines it; some portals send an
    // object path instead.
    if (value.canConvert<QDBusObjectPath>() &&
        value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    // A plain string goes through toString; a value that is neither kind gives an empty string,
    // which createSession treats as failure.
    return value.toString();
}

QList<PortalShortcut> shortcutsIn(const QVariantMap& results) {
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    // Over D-Bus the list usually arrives still marshalled and is demarshalled through the
    // operator>> above. A value that already holds the list is taken as it is, and a missing key
    // gives an empty list.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<PortalShortcut>>(value.value<QDBusArgument>());
    return value.value<QList<PortalShortcut>>();
}

} // namespace

PortalGlobalHotKeys::PortalGlobalHotKeys(QDBusConnection bus, QObject* parent)
    : GlobalHotKeys(parent)
    , m_bus(std::move(bus)) {
    // Both the struct and the list type must be registered before any list is marshalled or
    // demarshalled.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Activated is subscribed to for every session on the portal path, and onActivated filters by
    // session.
    if (!m_bus.connect(QLatin1String(PortalRequest::Service), QLatin1String(PortalRequest::Path),
                       QLatin1String(Interface), QStringLiteral("Activated"), this,
                       SLOT(onActivated(QDBusMessage))))
        qCWarning(hotKeysLog) << "cannot listen to the desktop's hot keys";
}

PortalGlobalHotKeys::~PortalGlobalHotKeys() {
    // Blocks for up to 3 s while the desktop closes the session.
    closeSession();
}

bool PortalGlobalHotKeys::available(const QDBusConnection& bus) {
    return PortalRequest::offers(bus, QLatin1String(Interface));
}

QString PortalGlobalHotKeys::triggerOf(quint32 keysym, Qt::KeyboardModifiers modifiers) {
    QString key;
    // Keysyms 0xffbe to 0xffc9 map by offset to F1 to F12, so 0xffc0 gives "F3"; letters become
    // upper case, so 'a' and 'A' give the same key.
    if (keysym >= 0xffbe && keysym <= 0xffc9)
        key = QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    else if ((keysym >= 'a' && keysym <= 'z') || (keysym >= 'A' && keysym <= 'Z'))
        key = QChar(char16_t(keysym)).toUpper();
    else if (keysym >= '0' && keysym <= '9')
        key = QChar(char16_t(keysym));
    else {
        static const QMap<quint32, QString> named{
            {0xff63, QStringLiteral("Insert")},    {0xffff, QStringLiteral("Delete")},
            {0xff08, QStringLiteral("BackSpace")}, {0x20, QStringLiteral("space")},
            {0xff0d, QStringLiteral("Return")},    {0xff1b, QStringLiteral("Escape")},
            {0xff61, QStringLiteral("Print")}};
        key = named.value(keysym);
    }
    if (key.isEmpty())
        return {};
    // Modifiers are written in the fixed order CTRL, ALT, SHIFT, and any other modifier is not
    // written at all: Ctrl+Shift+a gives "CTRL+SHIFT+A".
    QString trigger;
    if (modifiers & Qt::ControlModifier)
        trigger += QStringLiteral("CTRL+");
    if (modifiers & Qt::AltModifier)
        trigger += QStringLiteral("ALT+");
    if (modifiers & Qt::ShiftModifier)
        trigger += QStringLiteral("SHIFT+");
    return trigger + key;
}

int PortalGlobalHotKeys::idOf(const QString& shortcut) {
    static const QString prefix = QStringLiteral("hotkey-");
    if (!shortcut.startsWith(prefix))
        return -1;
    bool ok = false;
    // "hotkey-12" gives 12, while "hotkey-" or "hotkey-x" gives -1.
    const int id = shortcut.mid(prefix.size()).toInt(&ok);
    return ok ? id : -1;
}

bool PortalGlobalHotKeys::registerKey(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) {
    const QString trigger = triggerOf(keysym, modifiers);
    // Refused without any change of state, so a key with no portal name never reaches the session.
    if (trigger.isEmpty() || !m_bus.isConnected())
        return false;
    // Registering an id again replaces its trigger.
    m_triggers.insert(id, trigger);
    scheduleBind();
    return true;
}

void PortalGlobalHotKeys::unregisterKey(int id) {
    // An unknown id changes nothing and schedules nothing.
    if (m_triggers.remove(id))
        scheduleBind();
}

void PortalGlobalHotKeys::describeKey(int id, const QString& text) {
    // Does not schedule a bind, so a text set after the keys were bound reaches the desktop only
    // when a later change rebinds.
    m_descriptions.insert(id, text);
}

void PortalGlobalHotKeys::scheduleBind() {
    // Any number of changes within one turn share a single timer.
    if (m_bindPending)
        return;
    m_bindPending = true;
    // A trial registration taken back in the same turn costs nothing.
    QTimer::singleShot(0, this, [this] {
        m_bindPending = false;
        // Registering key 3 and removing it in the same turn leaves m_triggers equal to m_bound,
        // so no call is made.
        if (m_triggers != m_bound)
            bind();
    });
}

QVariant PortalGlobalHotKeys::shortcutList() const {
    QList<PortalShortcut> list;
    for (auto it = m_triggers.cbegin(); it != m_triggers.cend(); ++it) {
        const QString description =
            m_descriptions.value(it.key(), QStringLiteral("Pictavo hot key %1").arg(it.key()));
        list << PortalShortcut{shortcutId(it.key()),
                               {{QStringLiteral("description"), description},
                                {QStringLiteral("preferred_trigger"), it.value()}}};
    }
    return QVariant::fromValue(list);
}

bool PortalGlobalHotKeys::createSession() {
    PortalRequest request(m_bus);
    // The whole shortcut list goes into CreateSession's options; a refusal or missing answer is
    // logged and leaves m_session empty.
    const QVariantMap options{{QStringLiteral("session_handle_token"), QLatin1String(SessionToken)},
                              {QStringLiteral("shortcuts"), shortcutList()}};
    const PortalRequest::Answer answer = request.run(
        QLatin1String(Interface), QStringLiteral("CreateSession"), {}, options, PortalTimeoutMs);
    if (!answer.answered || answer.response != 0) {
        qCWarning(hotKeysLog).noquote()
            << "the desktop gave no hot-key session:"
            << (answer.error.isEmpty() ? QStringLiteral("refused") : answer.error);
        return false;
    }
    // An empty handle counts as failure.
    m_session = pathOf(answer.results.value(QStringLiteral("session_handle")));
    return !m_session.isEmpty();
}

void PortalGlobalHotKeys::closeSession() {
    // With the bus down the handle is kept, as Close cannot be sent.
    if (m_session.isEmpty() || !m_bus.isConnected())
        return;
    // Blocking, for up to 3 s, so the old session is closed before a new one is made under the
    // same token.
    m_bus.call(QDBusMessage::createMethodCall(QLatin1String(PortalRequest::Service), m_session,
                                              QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::Block, 3000);
    m_session.clear();
}

void PortalGlobalHotKeys::bind() {
    // A session's shortcuts are given when it is made: a change means a
    // new session under the same token.
    closeSession();
    // Cleared first, so after any failure below m_bound differs from m_triggers and the next
    // scheduled bind tries again.
    m_bound.clear();
    // With no triggers left, the old session is only closed.
    if (m_triggers.isEmpty() || !createSession())
        return;
    const QDBusObjectPath session(m_session);
    PortalRequest list(m_bus);
    const PortalRequest::Answer listed =
        list.run(QLatin1String(Interface), QStringLiteral("ListShortcuts"),
                 {QVariant::fromValue(session)}, {}, PortalTimeoutMs);
    // Compares counts only: if the session lists at least as many shortcuts as are registered,
    // they count as bound, without checking ids or triggers.
    if (listed.answered && listed.response == 0 &&
        shortcutsIn(listed.results).size() >= m_triggers.size()) {
        m_bound = m_triggers;
        return;
    }
    PortalRequest bindRequest(m_bus);
    // The empty string is the parent-window argument.
    const PortalRequest::Answer bound = bindRequest.run(
        QLatin1String(Interface), QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(session), shortcutList(), QString()}, {}, PortalTimeoutMs);
    if (bound.answered && bound.response == 0)
        m_bound = m_triggers;
    else
        qCWarning(hotKeysLog) << "the desktop did not bind the hot keys";
}

void PortalGlobalHotKeys::onActivated(const QDBusMessage& message) {
    // Taken whole: (o session, s shortcut, t timestamp, a{sv} options).
    const QList<QVariant> args = message.arguments();
    // A signal with fewer than two arguments cannot name a shortcut and is ignored.
    if (args.size() < 2)
        return;
    const QString session = args.at(0).value<QDBusObjectPath>().path();
    const QString shortcut = args.at(1).toString();
    qCDebug(hotKeysLog).noquote() << "the desktop reports" << shortcut << "of" << session;
    // Before a session of ours exists, a signal from any session is accepted; after that, only
    // from ours.
    if (!m_session.isEmpty() && session != m_session)
        return;
    const int id = idOf(shortcut);
    // Only ids that are still registered emit, so a late signal for a removed key is dropped.
    if (id >= 0 && m_triggers.contains(id))
        Q_EMIT activated(id);
}

#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A headless Wayland session of ../shared/tools/wayland-session.sh for one
// test: taken under /tmp/pictavo-wayland.lock (its portal writes a fixed
// /tmp/out.png), always stopped again, every wait bounded.
class WaylandRig {
public:
    // "sway" or "kde".
    explicit WaylandRig(QString rig);
    ~WaylandRig(); // stops the session and lets the lock go

    // False, with why(), when the lock or the session could not be had.
    bool start();
    QString why() const { return m_why; }

    // What its clients need (WAYLAND_DISPLAY, the bus...), over `base`.
    QProcessEnvironment clientEnvironment(QProcessEnvironment base) const;
    QString value(const QString& name) const { return m_exports.value(name); }
    QString stateFolder() const { return m_state.path(); }

    // Presses a chord ("ctrl+alt+p") in the compositor.
    bool key(const QString& chord);
    // swaymsg with the session's socket; its output.
    QString swaymsg(const QStringList& arguments, bool* ok = nullptr);
    // A call of the rig's script; its standard output.
    QString script(const QStringList& arguments, int timeoutMs, bool* ok = nullptr,
                   const QProcessEnvironment& extra = {});

private:
    void stop();

    QString m_rig;
    QTemporaryDir m_state;
    int m_lock = -1;
    bool m_started = false;
    QMap<QString, QString> m_exports;
    QString m_why;
};

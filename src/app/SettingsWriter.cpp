#include "app/SettingsWriter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

SettingsWriter::SettingsWriter(std::function<void()> write, QObject* parent)
    : QObject(parent)
    , m_write(std::move(write)) {
    m_delay.setSingleShot(true);
    m_delay.setInterval(DelayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] { writeNow(true); });
}

SettingsWriter::~SettingsWriter() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void SettingsWriter::watchDialogs() {
    QCoreApplication::instance()->installEventFilter(this);
}

void SettingsWriter::changed() {
    m_delay.start();
}

void SettingsWriter::writeNow(bool always) {
    if (!always && !m_delay.isActive())
        return;
    m_delay.stop();
    if (m_write)
        m_write();
}

bool SettingsWriter::eventFilter(QObject* watched, QEvent* event) {
    // A dialog hides once it is answered; what OK changed (or Cancel put
    // back) is in place by the time the delay ends.  Writing what did not
    // change costs a small file; missing a change would cost the setting.
    if (event->type() == QEvent::Hide && qobject_cast<const QDialog*>(watched))
        changed();
    return QObject::eventFilter(watched, event);
}

#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

// A window's control found by its object name, as a test drives it.  Windows
// keep their controls private; the object names stay stable for tests and
// for inspection tools.  A missing control is a test failure that names it,
// never a null pointer to crash on.
template <class Control> Control* control(const QObject& window, const QString& objectName) {
    auto* found = window.findChild<Control*>(objectName);
    if (!found)
        throw std::runtime_error("no control named " + objectName.toStdString() + " of type " +
                                 Control::staticMetaObject.className() + " in " +
                                 window.metaObject()->className());
    return found;
}

#pragma once

#include <QObject>
#include <Qt>
#include <memory>

// Key combinations that reach the program whatever window has the focus.
// Each combination is registered under an id of the caller's choosing.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GlobalHotKeys() override = default;

    // Registers `keysym` (an X keysym, e.g. XK_F1 = 0xffbe) with the
    // modifiers (Shift, Control, Alt only), also with Num Lock and Caps
    // Lock on.  False, and nothing registered, when the system refuses it,
    // e.g. because another program holds the combination.
    virtual bool registerKey(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) = 0;
    virtual void unregisterKey(int id) = 0;

Q_SIGNALS:
    // A registered combination was pressed.
    void activated(int id);
};

// X11 passive grabs on the root window; null off X11.
std::unique_ptr<GlobalHotKeys> createX11GlobalHotKeys(QObject* parent = nullptr);

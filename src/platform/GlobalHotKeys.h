#pragma once

#include <QObject>
#include <QString>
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
    // False where the desktop lets no program take keys for itself (a
    // Wayland desktop without the GlobalShortcuts portal): every
    // registration fails, and the keys belong in the desktop's own
    // keyboard settings instead.
    virtual bool bindsKeys() const { return true; }
    // What key `id` does, for desktops that list the keys programs hold.
    virtual void describeKey(int id, const QString& text) {
        Q_UNUSED(id);
        Q_UNUSED(text);
    }

Q_SIGNALS:
    // A registered combination was pressed.
    void activated(int id);
};

// X11 passive grabs on the root window; null off X11.
std::unique_ptr<GlobalHotKeys> createX11GlobalHotKeys(QObject* parent = nullptr);

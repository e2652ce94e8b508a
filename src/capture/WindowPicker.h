#pragma once

#include <QRect>
#include <QWidget>

class GlobalHotKeys;
class QTimer;
class HotKeyRegistration;
class WindowSystem;

// The window picker: an orange frame that follows the window under the
// pointer, child windows included.  Space or Enter picks that window, Esc
// gives up; these three keys are the program's only while the picker shows.
class WindowPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb FrameColour = 0xfff7a50d; // RGB 247, 165, 13
    static constexpr int FrameWidth = 2;

    WindowPicker(WindowSystem& windows, GlobalHotKeys& keys, QWidget* parent = nullptr);
    ~WindowPicker() override;

    // The picked window once the picker has closed; 0 for none.
    quint32 pickedWindow() const { return m_picked; }

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startPicking();
    // Moves the frame onto the window under the pointer.
    void trackPointer();
    void pickWindowUnderPointer();
    void cancel();
    void finish(quint32 result);
    void placeOn(const QRect& rect);

    QTimer* m_trackTimer = nullptr;
    HotKeyRegistration* m_spaceKey = nullptr;
    HotKeyRegistration* m_enterKey = nullptr;
    HotKeyRegistration* m_escKey = nullptr;

    WindowSystem& m_windows;
    quint32 m_picked = 0;
    quint32 m_tracked = 0;
    QRect m_trackedRect;
};

#pragma once

#include "platform/ScreenSource.h"

#include <QMap>

#include <functional>

// A made-up screen for tests: monitors at given rectangles showing pixels
// of a function of the desktop position (pattern() unless set) or a picture
// per monitor.  Places between monitors are black, as on X11.  Grabs clip
// like the real screen and are recorded.
class FakeScreenSource final : public ScreenSource {
public:
    using Pixels = std::function<QRgb(int x, int y)>;

    explicit FakeScreenSource(QList<QRect> monitors = {QRect(0, 0, 1920, 1080)});

    void setMonitors(const QList<QRect>& monitors);
    void setPixels(Pixels pixels);
    // Monitor `index` shows the picture from its top-left corner; parts of
    // the monitor it leaves free keep the pixel function's colours.
    void setMonitorImage(int index, const QImage& image);
    // While failing, grabInto() returns false and copies nothing.
    void setFailing(bool failing) { m_failing = failing; }
    void setPointerImage(std::optional<PointerImage> pointer) { m_pointer = std::move(pointer); }
    // While failing, lastError() says `why` (a source that can tell).
    void setFailing(bool failing, const QString& why, bool cancelled = false) {
        m_failing = failing;
        m_why = why;
        m_cancelled = cancelled;
    }
    QString lastError(bool* cancelled = nullptr) const override {
        if (cancelled)
            *cancelled = m_failing && m_cancelled;
        return m_failing ? m_why : QString();
    }

    // The whole desktop (virtualDesktop()) as the grabs see it.
    QImage screen() const;
    // The areas asked of grabInto(), in order.
    const QList<QRect>& grabs() const { return m_grabs; }

    // The default pixels: every position has its own colour, so a copy
    // from the wrong place shows.
    static QRgb pattern(int x, int y);

    QList<QRect> monitors() const override { return m_monitors; }
    QRect virtualDesktop() const override;
    bool grabInto(QImage& target, const QPoint& at, const QRect& area) override;
    std::optional<PointerImage> pointerImage() override { return m_pointer; }

private:
    QList<QRect> m_monitors;
    Pixels m_pixels = &FakeScreenSource::pattern;
    QMap<int, QImage> m_images;
    bool m_failing = false;
    std::optional<PointerImage> m_pointer;
    QString m_why;
    bool m_cancelled = false;
    QList<QRect> m_grabs;
    mutable QImage m_screen; // null until needed after a change
};

#pragma once

#include <QImage>
#include <QObject>
#include <QRect>

class ScreenSource;

// The whole page of a browser window that offers no DevTools port: the
// window is scrolled with synthetic wheel turns, each view is grabbed from
// the screen, and the rows that moved in are appended.  Asynchronous:
// `finished` or `failed` follows start().
class ScrollStitchCapture : public QObject {
    Q_OBJECT
public:
    ScrollStitchCapture(ScreenSource& screen, quint32 window, const QRect& windowArea,
                        QObject* parent = nullptr);
    ~ScrollStitchCapture() override;

    void start();

Q_SIGNALS:
    void finished(const QImage& page);
    void failed(const QString& error);

private:
    ScreenSource& m_screen;
    quint32 m_window;
    QRect m_area;
};

#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

// Files dropped anywhere on a window open as tabs, as "Load image" opens
// them.  Only local files count; a drop that carries none is refused while
// it is dragged, so the pointer says so.
class FileDrop : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(const QStringList& files)>;
    FileDrop(QWidget* window, Open open);

    // The local files a drag carries, in order.
    static QStringList localFiles(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Open m_open;
};

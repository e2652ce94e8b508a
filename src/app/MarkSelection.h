#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

// Shows which mark is selected, over the picture: a dotted frame round it
// and a handle on each grip.  It lies over the whole view and lets the
// mouse through; the areas are view pixels.
class MarkSelection : public QWidget {
    Q_OBJECT
public:
    explicit MarkSelection(QWidget* view);

    // Nothing selected: an empty frame and no grips.
    void show(const QRect& frame, const QList<QRect>& grips);
    void clear() { show({}, {}); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect m_frame;
    QList<QRect> m_grips;
};

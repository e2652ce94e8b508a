#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

// The sheet of paper as a widget: it paints SheetPicture at its own size.
// A body widget (the message memo) given to setBody lies on the sheet at
// 13, 13, as wide as the sheet less 23 and as high as it less 21, and
// follows every resize.
class PaperSheet : public QWidget {
    Q_OBJECT
public:
    explicit PaperSheet(QWidget* parent = nullptr);

    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    // The picture for the sheet's size now.
    const QImage& picture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBody();

    QImage m_picture;
    QPointer<QWidget> m_body;
};

#pragma once

#include <QDialog>
#include <QImage>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QWidget;

// "Image View": one picture at its natural size, and the buttons that step
// to the previous or next picture of the message.  A step closes the window
// with the new index; the viewer then opens the next window.
class ImageWindow : public QDialog {
    Q_OBJECT
public:
    enum Direction { Next = 0, Previous = 1 };
    static constexpr int MinimumWidth = 170;
    static constexpr int ToolBarHeight = 47;

    explicit ImageWindow(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void setIndexes(int index, int lastIndex) {
        m_index = index;
        m_lastIndex = lastIndex;
    }
    int imageIndex() const { return m_index; }
    int lastIndex() const { return m_lastIndex; }
    void setDirection(int direction) { m_direction = direction; }
    int direction() const { return m_direction; }

public Q_SLOTS:
    // A step closes the window with the index of the picture to show next.
    void showPrevious();
    void showNext();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void prepareForShow();
    void placeWindow();

    QToolButton* m_previousButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QLabel* m_pictureLabel = nullptr;
    QMenu* m_contextMenu = nullptr;
    QAction* m_closeAction = nullptr;

    QImage m_picture;
    int m_index = 0;
    int m_lastIndex = 0;
    int m_direction = Previous;
};

#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

class MainCommands;
class Prompter;
class QAction;
class QMenu;
class QMouseEvent;
class FlashingRectangle;
class ImageTab;
class QWidget;

// The modes of the picture: draw mode, where the mouse makes and edits
// comments, crop mode, where it drags out a flashing rectangle that the
// image can be cut down to, and redact mode (RedactMode handles its mouse).
// Also the crop itself and Undo crop.
class CropMode : public QObject {
    Q_OBJECT
public:
    enum Mode { Draw = 0, Crop = 1, Redact = 2 };

    struct Host {
        Prompter& prompter;
        MainCommands& commands;
        // The tab whose page is shown; null on the "EMail" page.
        std::function<ImageTab*()> currentTab;
        std::function<void()> endCommentEdit;
        // A double click that cropped: the press that follows is not a new
        // drag or comment.
        std::function<void()> ignoreNextPress;
        // Owns the crop menu.
        QWidget* window = nullptr;
    };
    explicit CropMode(Host host, QObject* parent = nullptr);
    ~CropMode() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode m);
    // A new tab's picture reports its mouse here too.
    void attach(ImageTab* tab);
    // The crop rectangle over the picture, or an empty one.
    bool hasRectangle() const;
    QRect rectangle() const;
    // Another tab became the active one: the rectangle goes.
    void currentTabChanged();

public Q_SLOTS:
    void startDrawing();
    void setDrawMode();
    void startCropping();
    void cropAsking();
    void startRedacting();
    void cropToRectangle();
    void undoCrop();
    void updateCropMenu();

    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void mouseDoubleClicked(QMouseEvent* event);

private:
    // Crops the current tab to the rectangle, asking first when `ask`.
    void crop(bool ask);
    void removeRectangle();
    // The toolbar's "Crop image" shows the mode, whatever the click did.
    void showMode();
    ImageTab* tab() const { return m_host.currentTab(); }

    Host m_host;
    Mode m_mode = Draw;
    bool m_dragging = false;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    QRect m_area; // the rectangle in picture pixels
    // The picture's context menu in crop mode.
    QMenu* m_menu = nullptr;
    QAction* m_cropAction = nullptr;
    QAction* m_undoCropAction = nullptr;
    QAction* m_undoCropGreyed = nullptr; // the greyed twin of "Undo crop"
    QAction* m_saveAction = nullptr;
    QAction* m_deleteAction = nullptr;
    FlashingRectangle* m_rectangle = nullptr;
};

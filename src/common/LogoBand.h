#pragma once

#include <QWidget>

// The band with the program's logo across the top of a window: the logo
// picture at the left and its fill stretched to the right edge.  Without
// the pictures (a test that links no resources) it stays a plain band of
// the same height, so layouts do not shift.
class LogoBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 70;

    explicit LogoBand(QWidget* parent = nullptr);
};

#pragma once

#include <QComboBox>

// The pen widths "1" to "10", each entry drawn as a line of its width.  The
// list position is what the preferences keep: width = position + 1.
class PenWidthBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int Widths = 10;

    explicit PenWidthBox(QWidget* parent = nullptr);
};

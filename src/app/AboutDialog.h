#pragma once

#include <QDialog>

class QLabel;
class QTimer;

// The about box: the program's picture with the credits scrolling below it.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

private:
    void scroll();

    QWidget* m_viewport;
    QLabel* m_credits;
    QTimer* m_timer;
    int m_offset = 0;
};

#pragma once

#include <QWidget>

// The start-up picture: borderless, 500 x 304, centred, with the version.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

    static constexpr int Width = 500;
    static constexpr int Height = 304;

    // Shows the splash and paints it at once, before the caller blocks.
    void showPainted();

protected:
    void paintEvent(QPaintEvent* event) override;
};

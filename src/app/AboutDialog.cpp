/*
 * Builds the about box: a white pixmap the size of the splash screen with the splash SVG painted
 * on it, a 90-pixel-high viewport below it that holds the credits label, and an OK button. A 40 ms
 * timer calls scroll(), which lifts the label one pixel per tick until it has left the viewport,
 * then starts it again from below.
 */
#include "app/AboutDialog.h"

#include "app/SplashScreen.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Pictavo"));

    QPixmap pixmap(SplashScreen::Width, SplashScreen::Height);
    pixmap.fill(Qt::white);
    {
        QPainter painter(&pixmap);
        QSvgRenderer(QStringLiteral(":/splash.svg")).render(&painter);
    }
    auto* picture = new QLabel(this);
    picture->setPixmap(pixmap);

    m_viewport = new QWidget(this);
    m_viewport->setFixedSize(SplashScreen::Width, 90);
    m_credits = new QLabel(m_viewport);
    m_credits->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_credits->setFixedWidth(SplashScreen::Width);
    m_credits->setText(
        QStringLiteral("<b>Pictavo 2.0</b><br>Capture. Annotate. Send.<br><br>"
                       "Screen capture on hot keys, comments with arrows,<br>"
                       "documents you can edit again, and e-mail in a few clicks.<br><br>"
                       "Built with Qt, libjpeg-turbo, libzip, libcurl and SQLite.<br><br>"
                       "&copy; Kestrova. All rights reserved."));
    m_credits->adjustSize();
    // Placed just under the viewport's bottom edge, so the credits start hidden and roll in from
    // below.
    m_credits->move(0, m_viewport->height());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(m_viewport);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &AboutDialog::scroll);
    m_timer->start(40);
}

void AboutDialog::scroll() {
    // Roll the credits up through the viewport, then start over.
    ++m_offset;
    // At offset 1, y is 89. The offset goes back to 0 once the label's bottom edge (y plus its
    // height) is above the viewport's top.
    const int y = m_viewport->height() - m_offset;
    if (y + m_credits->height() < 0)
        m_offset = 0;
    m_credits->move(0, y);
}

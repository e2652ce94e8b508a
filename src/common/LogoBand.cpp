/*
 * Builds the band from two SVG resources, each rendered once into a pixmap: the logo at a fixed
 * 260 pixels, and a fill strip stretched over whatever width is left. When either resource is
 * absent, the widget keeps only its fixed height.
 */
#include "common/LogoBand.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

const QString LogoPicture = QStringLiteral(":/logo.svg");
const QString FillPicture = QStringLiteral(":/logo-fill.svg");

// The renderer scales the SVG to the whole pixmap, and the transparent fill shows wherever the
// picture draws nothing.
QPixmap picture(const QString& resource, const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

LogoBand::LogoBand(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("LogoBand"));
    setFixedHeight(Height);
    if (!QFile::exists(LogoPicture) || !QFile::exists(FillPicture))
        return;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* logo = new QLabel(this);
    logo->setPixmap(picture(LogoPicture, QSize(260, Height)));
    auto* filler = new QLabel(this);
    filler->setPixmap(picture(FillPicture, QSize(16, Height)));
    filler->setScaledContents(true);
    // Ignored lets the strip shrink below its 16-pixel picture, and the stretch of 1 gives it all
    // the width the logo leaves.
    filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(logo);
    layout->addWidget(filler, 1);
}

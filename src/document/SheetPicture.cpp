#include "document/SheetPicture.h"

#include "document/Canvas.h"

namespace {

constexpr double Factors[4] = {0.39, 0.58, 0.75, 0.9};

// The shading of the comment shadows: the first pixels of a run fade in.
double factorAt(double f, int i) {
    return i < 4 ? 1 - (1 - f) * (0.6 + 0.1 * i) : f;
}

void shade(QImage& picture, int x, int y, double factor) {
    if (!picture.rect().contains(x, y))
        return;
    auto* pixel = reinterpret_cast<QRgb*>(picture.scanLine(y)) + x;
    const QRgb c = *pixel;
    *pixel = qRgb(int(qRed(c) * factor), int(qGreen(c) * factor), int(qBlue(c) * factor));
}

} // namespace

namespace SheetPicture {

QRgb deskColour() {
    return qRgb(0xFF, 0xFF, 0xE1);
}

QImage paint(QSize size) {
    if (size.isEmpty())
        return {};
    const int W = size.width(), H = size.height();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(deskColour());
    {
        DrawState state;
        Canvas canvas(picture, state);
        canvas.setPen(0x000000, 1);
        canvas.setBrush(0xFFFFFF);
        canvas.rectangle(10, 10, W - 12, H - 10);
    }
    // Read from the picture itself: no run crosses another, so no pixel
    // darkens twice.
    for (int j = 0; j < 4; ++j)
        for (int y = 14; y <= H - 10 + j; ++y)
            shade(picture, W - 11 + j, y, factorAt(Factors[j], y - 14));
    for (int j = 0; j < 4; ++j)
        for (int x = 14; x <= W - 11 + j; ++x)
            shade(picture, x, H - 9 + j, factorAt(Factors[j], x - 14));
    return picture;
}

} // namespace SheetPicture

// A Wayland window of one known colour, for the Wayland end-to-end tests:
//   pv-wlwindow RRGGBB TITLE
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {

class ColourWindow : public QRasterWindow {
public:
    explicit ColourWindow(QColor colour)
        : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), m_colour);
    }

private:
    QColor m_colour;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    ColourWindow window(QColor(QLatin1Char('#') + args.at(1)));
    window.setTitle(args.at(2));
    window.resize(400, 300);
    window.show();
    return app.exec();
}

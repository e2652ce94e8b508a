/*
 * Fills a combo box with colour entries that each have a swatch icon and hold the stored colour
 * value as item data, and reports changes of that value through colourChanged. reportChange
 * compares against the last reported colour, so an index change that keeps the same value emits
 * nothing. setColour reuses a single "Custom" entry for any value that no other entry holds.
 */
#include "settings/ColourBox.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int SwatchWidth = 24;
constexpr int SwatchHeight = 12;

// A colour for which toQColor gives an invalid QColor gets only the black outline on a transparent
// ground.
QIcon swatch(Colour colour) {
    QPixmap pixmap(SwatchWidth, SwatchHeight);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // One pixel smaller than the pixmap, because drawRect with a one-pixel pen covers width+1 by
    // height+1 pixels.
    const QRect box(0, 0, SwatchWidth - 1, SwatchHeight - 1);
    if (const QColor paint = toQColor(colour); paint.isValid())
        painter.fillRect(box, paint);
    painter.setPen(Qt::black);
    painter.drawRect(box);
    return QIcon(pixmap);
}

} // namespace

// Values keep red in the low byte, so Red is 0x0000FF and Blue is 0xFF0000.
const std::array<ColourBox::Named, 16> ColourBox::StandardColours = {{
    {"Black", 0x000000},
    {"Maroon", 0x000080},
    {"Green", 0x008000},
    {"Olive", 0x008080},
    {"Navy", 0x800000},
    {"Purple", 0x800080},
    {"Teal", 0x808000},
    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF},
    {"Lime", 0x00FF00},
    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},
    {"Fuchsia", 0xFF00FF},
    {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},
}};

ColourBox::ColourBox(NoneEntry none, QWidget* parent)
    : QComboBox(parent) {
    setIconSize(QSize(SwatchWidth, SwatchHeight));
    if (none == NoneEntry::Included)
        addColour(QStringLiteral("None"), ColourNone);
    for (const Named& standard : StandardColours)
        addColour(QLatin1String(standard.name), standard.colour);
    setCurrentIndex(0);
    // Taken before the connection is made, so building the list emits nothing.
    m_reported = colour();
    connect(this, &QComboBox::currentIndexChanged, this, &ColourBox::reportChange);
}

void ColourBox::addColour(const QString& name, Colour colour) {
    addItem(swatch(colour), name, QVariant::fromValue<uint>(colour));
}

Colour ColourBox::colour() const {
    const QVariant value = currentData();
    // With no current item, the box reads as ColourNone.
    return value.isValid() ? value.value<uint>() : ColourNone;
}

void ColourBox::setColour(Colour colour) {
    int index = -1;
    // The Custom entry is passed over, so a value that a named entry also holds selects the named
    // entry; the first match wins.
    for (int i = 0; i < count() && index < 0; ++i) {
        if (i != m_custom && itemData(i).value<uint>() == colour)
            index = i;
    }
    if (index < 0) {
        if (m_custom < 0) {
            addColour(QStringLiteral("Custom"), colour);
            // The entry is appended, and its index stays valid because entries are never removed.
            m_custom = count() - 1;
        } else {
            setItemData(m_custom, QVariant::fromValue<uint>(colour));
            setItemIcon(m_custom, swatch(colour));
        }
        index = m_custom;
    }
    setCurrentIndex(index);
    // A new colour in the already selected "Custom" entry changes no index.
    reportChange();
}

void ColourBox::reportChange() {
    const Colour now = colour();
    if (now == m_reported)
        return;
    m_reported = now;
    Q_EMIT colourChanged(now);
}

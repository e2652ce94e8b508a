#include "settings/FontNameBox.h"

#include "document/Canvas.h"
#include "settings/FontFamilies.h"

#include <QFontDatabase>
#include <QListView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

// Paints the face's name in the list's own font and the sample at the
// right in the face itself, so an unreadable symbol font keeps its name.
class FontEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString family = index.data(Qt::DisplayRole).toString();
        const QRect area = option.rect.adjusted(0, 0, -4, 0);
        painter->save();
        painter->setFont(sampleFont(family, option.font));
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter,
                          QLatin1String(FontNameBox::SampleText));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics sample(sampleFont(index.data(Qt::DisplayRole).toString(), option.font));
        size.setWidth(size.width() +
                      sample.horizontalAdvance(QLatin1String(FontNameBox::SampleText)) + 16);
        size.setHeight(qMax(size.height(), sample.height() + 2));
        return size;
    }

private:
    static QFont sampleFont(const QString& family, const QFont& listFont) {
        const int points = listFont.pointSize() > 0 ? listFont.pointSize() : 9;
        return Canvas::fontFor(family, points);
    }
};

} // namespace

FontNameBox::FontNameBox(QWidget* parent)
    : QComboBox(parent) {
    addItems(installedFamilies());
    setItemDelegate(new FontEntryDelegate(this));
    // Measuring every face for the popup would make opening it slow.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    setMaxVisibleItems(16);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    // Only the user's choice arrives here; setFontName() reports its own.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        m_unlisted.clear();
        Q_EMIT fontNameChanged(fontName());
    });
}

QStringList FontNameBox::installedFamilies() {
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family))
            families << family;
    }
    // A family two foundries ship is listed once: the font is chosen by its
    // family alone, and the tag would end up in every document.
    return FontFamilies::unique(families);
}

QString FontNameBox::fontName() const {
    return currentIndex() >= 0 ? currentText() : m_unlisted;
}

void FontNameBox::setFontName(const QString& name) {
    const QString before = fontName();
    const int index = findText(FontFamilies::withoutFoundry(name), Qt::MatchFixedString);
    m_unlisted = index < 0 ? name : QString();
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    if (fontName() != before)
        Q_EMIT fontNameChanged(fontName());
}

#include "settings/FontSizeBox.h"

#include <QFontDatabase>
#include <QIntValidator>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// Leaving the field (Return or focus) with no whole size in it shows the
// size in force again instead of keeping the unfinished text.
class SizeValidator : public QIntValidator {
public:
    explicit SizeValidator(FontSizeBox* box)
        : QIntValidator(FontSizeBox::MinimumSize, FontSizeBox::MaximumSize, box)
        , m_box(box) {}

    void fixup(QString& input) const override { input = QString::number(m_box->size()); }

private:
    FontSizeBox* m_box;
};

} // namespace

FontSizeBox::FontSizeBox(QWidget* parent)
    : QComboBox(parent) {
    setEditable(true);
    // A typed size is a value, not a new entry of the list; and completing
    // "1" to "10" while typing would flash a size the user never meant.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setValidator(new SizeValidator(this));
    lineEdit()->setMaxLength(3);
    connect(this, &QComboBox::currentTextChanged, this, &FontSizeBox::readText);
    showSize();
}

void FontSizeBox::setFace(const QString& family) {
    QList<int> sizes = QFontDatabase::pointSizes(family);
    if (sizes.isEmpty())
        sizes = QFontDatabase::standardSizes();
    const QSignalBlocker quiet(this);
    clear();
    for (int size : sizes)
        addItem(QString::number(size));
    showSize();
}

void FontSizeBox::setSize(int size) {
    setEditText(QString::number(qBound(MinimumSize, size, MaximumSize)));
}

void FontSizeBox::showSize() {
    if (currentText() != QString::number(m_size))
        setEditText(QString::number(m_size));
}

void FontSizeBox::readText(const QString& text) {
    bool ok = false;
    const int size = text.toInt(&ok);
    if (!ok || size < MinimumSize || size > MaximumSize || size == m_size)
        return;
    m_size = size;
    Q_EMIT sizeChanged(size);
}

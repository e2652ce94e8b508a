#pragma once

#include <QComboBox>
#include <QString>

// The sizes a face is offered in, with room to type any whole size from 1
// to 999.  It follows a font name list through setFace().
class FontSizeBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int MinimumSize = 1;
    static constexpr int MaximumSize = 999;

    explicit FontSizeBox(QWidget* parent = nullptr);

    // Offers the sizes of `family`, keeping the size shown.
    void setFace(const QString& family);

    // The last whole size shown; text being typed counts once it is valid.
    int size() const { return m_size; }
    void setSize(int size);

Q_SIGNALS:
    void sizeChanged(int size);

private:
    // Takes a typed or chosen size once it is a whole number in range.
    void readText(const QString& text);
    void showSize();

    int m_size = 10;
};

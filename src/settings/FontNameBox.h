#pragma once

#include <QComboBox>
#include <QString>

// The installed fonts, each entry showing its name and a sample of the face.
class FontNameBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr char SampleText[] = "Abc";

    explicit FontNameBox(QWidget* parent = nullptr);

    // The families the list offers, in its order: the installed ones that
    // are not private, each once and without its foundry tag.
    static QStringList installedFamilies();

    // A stored name with a foundry tag selects its family.  A stored name
    // that is not installed is kept, so writing the value
    // back does not lose it; the list then shows no entry.
    QString fontName() const;
    void setFontName(const QString& name);

Q_SIGNALS:
    void fontNameChanged(const QString& name);

private:
    QString m_unlisted;
};

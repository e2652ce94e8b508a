/*
 * Shows Preferences::JpegQuality in a spin box limited to 1 to 100 and writes each change the user
 * makes straight back.
 */
#include "settings/JpegPage.h"

#include "settings/Preferences.h"

#include <QGridLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSpinBox>

JpegPage::JpegPage(Preferences& prefs, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs) {
    setObjectName(QStringLiteral("tsJPEG"));
    m_qualityBox = new QSpinBox(this);
    m_qualityBox->setObjectName(QStringLiteral("seJPEGQuality"));
    m_qualityBox->setRange(1, 100);
    auto* label = new QLabel(QStringLiteral("Compression Quality (1-100):"), this);
    label->setBuddy(m_qualityBox);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_qualityBox, 0, 1, Qt::AlignLeft);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // m_loading is true only inside loadControls(), so its setValue does not write back; a stored
    // value outside 1..100 is shown clamped but kept.
    connect(m_qualityBox, &QSpinBox::valueChanged, this, [this](int quality) {
        if (!m_loading)
            m_prefs.JpegQuality = quality;
    });
    loadControls();
}

void JpegPage::loadControls() {
    const QScopedValueRollback loading(m_loading, true);
    m_qualityBox->setValue(m_prefs.JpegQuality);
}

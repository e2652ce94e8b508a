#include "app/CropMode.h"

#include "app/MainCommands.h"
#include "common/Prompter.h"
#include "document/TImageTab.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

CropMode::CropMode(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    MainCommands& c = m_host.commands;
    connect(c.Draw1, &QAction::triggered, this, &CropMode::bnDrawClick);
    connect(c.Crop1, &QAction::triggered, this, &CropMode::Crop1Click);
    connect(c.CropImage, &QAction::triggered, this, &CropMode::bnCropClick);
}

CropMode::~CropMode() = default;

void CropMode::SetMode(Mode m) {
    MainCommands& c = m_host.commands;
    c.Draw1->setChecked(m == Draw);
    c.Crop1->setChecked(m == Crop);
    c.CropImage->setChecked(m == Crop);
    removeRectangle();
    m_mode = m;
}

void CropMode::bnDrawClick() {
    m_host.endCommentEdit();
    SetMode(Draw);
}

void CropMode::Draw1Click() {
    SetMode(Draw);
}

void CropMode::Crop1Click() {
    SetMode(Crop);
}

void CropMode::bnCropClick() {
    crop(true);
}

void CropMode::Crop2Click() {
    crop(false);
}

void CropMode::crop(bool ask) {
    Q_UNUSED(ask);
    if (!m_host.currentTab()) {
        SetMode(m_mode); // the toolbar's check follows the mode, not the click
        return;
    }
    m_host.endCommentEdit();
    SetMode(Crop);
}

void CropMode::Undocrop1Click() {}
void CropMode::mnuCropPopup() {}
void CropMode::attach(TImageTab*) {}
bool CropMode::hasRectangle() const {
    return false;
}
QRect CropMode::rectangle() const {
    return {};
}
void CropMode::currentTabChanged() {
    removeRectangle();
}
void CropMode::removeRectangle() {}
void CropMode::ImageMouseDown(QMouseEvent*) {}
void CropMode::ImageMouseMove(QMouseEvent*) {}
void CropMode::ImageMouseUp(QMouseEvent*) {}
void CropMode::ImageDblClick(QMouseEvent*) {}
QPoint CropMode::clamped(const TImageTab*, QPoint point) const {
    return point;
}

/*
 * Builds the volume popup from named children and wires a separate handler object to them. The
 * handler finds the label and slider by object name, so the names set in ShowSoundVolumePopup must
 * match. The handler is a QObject child of the popup and dies with it. Each slider value change
 * updates the text and fires EventVolumeChange through NotifyCenter.
 */
#include "ui/app/SoundVolumePopup.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "core/base/NotifyCenter.h"
#include "core/sound/SoundEvents.h"
#include "ui/app/SDlgInactiveClose.h"
#include "ui/controls/NvSlider.h"

namespace k9 {

namespace {
constexpr int kWidth = 48;
constexpr int kHeight = 150;
}  // namespace

CSoundVolumeDlgEventHandle::CSoundVolumeDlgEventHandle(SDlgInactiveClose* host, int volume)
    : QObject(host), m_host(host), m_volume(volume) {
    m_text = host->findChild<QLabel*>(QStringLiteral("txt_sound_volume"));
    m_slider = host->findChild<ui::NvSlider*>(QStringLiteral("slider_sound_volume"));
    if (m_slider) {
        connect(m_slider, &QAbstractSlider::valueChanged, this, [this](int pos) { OnSliderPos(pos); });
    }
}

void CSoundVolumeDlgEventHandle::OnInitDialog() {
    if (m_text) m_text->setText(QString::asprintf("%d", m_volume));
    if (m_slider) {
        // Blocking signals keeps setRange and setValue from reaching OnSliderPos, so opening the
        // popup fires no EventVolumeChange.
        const QSignalBlocker quiet(m_slider);  // the initial position is no change
        m_slider->setRange(0, 100);
        m_slider->setValue(m_volume);
    }
}

void CSoundVolumeDlgEventHandle::OnSliderPos(int pos) {
    m_volume = pos;
    if (m_text) m_text->setText(QString::asprintf("%d", pos));
    EventVolumeChange e;
    e.volume = pos;
    NotifyCenter::Instance().Fire(e);
}

SDlgInactiveClose* ShowSoundVolumePopup(QWidget* anchor, int volume) {
    auto* popup = new SDlgInactiveClose();
    popup->setObjectName(QStringLiteral("dlg_sound_volume"));
    popup->setFixedSize(kWidth, kHeight);
    auto* text = new QLabel(popup);
    text->setObjectName(QStringLiteral("txt_sound_volume"));
    text->setAlignment(Qt::AlignCenter);
    text->setGeometry(0, 6, kWidth, 20);
    auto* slider = new ui::NvSlider(popup);
    slider->setObjectName(QStringLiteral("slider_sound_volume"));
    slider->setVertical(true);
    slider->setThumbInRail(true);
    // The slider is centred in the 48-pixel width at x 14, 20 wide, running from y 30 to 140.
    slider->setGeometry((kWidth - 20) / 2, 30, 20, kHeight - 40);
    popup->HookButtons();
    auto* handler = new CSoundVolumeDlgEventHandle(popup, volume);
    handler->OnInitDialog();
    if (anchor) {
        const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
        // Centres the popup on the anchor and lifts its bottom half an anchor height above the
        // anchor's top. With the top at y 500 and a height of 30, the popup's y is 500 − 15 − 150
        // = 335.
        popup->move(top.x() - kWidth / 2, top.y() - anchor->height() / 2 - kHeight);
    }
    popup->show();
    popup->raise();
    popup->activateWindow();
    return popup;
}

}  // namespace k9

#pragma once
// The sound pad volume popup: a small self-closing window (SDlgInactiveClose) with the value text
// "txt_sound_volume" over the vertical slider "slider_sound_volume" (0–100). It opens centred over
// the volume button, its bottom edge half a button height above the button's top. Each slider move
// writes the value and raises EventVolumeChange; the sound pad page applies and stores it. It closes
// on "btn_close", on WM_CLOSE and when it loses activation with the mouse outside. UI thread only.

#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

namespace ui {
class NvSlider;
}

namespace k9 {

class SDlgInactiveClose;

// The popup's behaviour, kept apart from its window as the toolkit's event handlers are.
class CSoundVolumeDlgEventHandle : public QObject {
    Q_OBJECT
  public:
    CSoundVolumeDlgEventHandle(SDlgInactiveClose* host, int volume);
    // Fills the controls from the volume (the dialog's initialisation).
    void OnInitDialog();
    // The slider moved to `pos`.
    void OnSliderPos(int pos);
    int Volume() const { return m_volume; }

  private:
    QPointer<SDlgInactiveClose> m_host;
    QLabel* m_text = nullptr;
    ui::NvSlider* m_slider = nullptr;
    int m_volume;
};

// Creates and shows the popup for `volume` over `anchor` (screen placement as described above).
// The popup deletes itself once closed; null when it could not be made.
SDlgInactiveClose* ShowSoundVolumePopup(QWidget* anchor, int volume);

}  // namespace k9

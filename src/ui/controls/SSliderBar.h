#pragma once
// SSliderBar: the common base of the slider-like controls (NvRotaryKnob, NvSlider, NvSlider2).
//
// It keeps an integer range and value ("min", "max", "value"; the value setter clamps to the range
// and redraws) and raises EventSliderPos whenever the user changes the value. Code that sets the
// value (the control binder) never raises it. The skins of the slider bar ("bkgndSkin", "posSkin",
// "thumbSkin") and its layout switches are kept here so every slider answers to the same attributes.
// UI-thread only.

#include <QAbstractSlider>
#include <QString>

namespace ui {

class SSliderBar : public QAbstractSlider {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "sliderbar,progress")
    Q_PROPERTY(int min READ min WRITE setMin)
    Q_PROPERTY(int max READ max WRITE setMax)
    Q_PROPERTY(bool vertical READ vertical WRITE setVertical)
    Q_PROPERTY(int showPercent READ showPercent WRITE setShowPercent)
    Q_PROPERTY(bool thumbInRail READ thumbInRail WRITE setThumbInRail)
    Q_PROPERTY(QString bkgndSkin READ bkgndSkin WRITE setBkgndSkin)
    Q_PROPERTY(QString posSkin READ posSkin WRITE setPosSkin)
    Q_PROPERTY(QString thumbSkin READ thumbSkin WRITE setThumbSkin)

  public:
    explicit SSliderBar(QWidget* parent = nullptr);

    int min() const { return minimum(); }
    void setMin(int value) { setMinimum(value); }
    int max() const { return maximum(); }
    void setMax(int value) { setMaximum(value); }
    bool vertical() const { return orientation() == Qt::Vertical; }
    void setVertical(bool vertical);
    int showPercent() const { return m_showPercent; }
    void setShowPercent(int on) { m_showPercent = on; }
    bool thumbInRail() const { return m_thumbInRail; }
    void setThumbInRail(bool inRail);
    QString bkgndSkin() const { return m_bkgndSkin; }
    void setBkgndSkin(const QString& skin);
    QString posSkin() const { return m_posSkin; }
    void setPosSkin(const QString& skin);
    QString thumbSkin() const { return m_thumbSkin; }
    void setThumbSkin(const QString& skin);

  Q_SIGNALS:
    // The user changed the position (mouse, wheel or keys); carries the new value.
    void EventSliderPos(int nPos);

  protected:
    // Raises EventSliderPos with the current value.
    void FireSliderPos();
    // Keys shared by every slider: Page Up/Down ± (max − min) div 5, End min, Home max, Left and
    // Down − 1, Up and Right + 1, each through the clamping setter and followed by EventSliderPos.
    // Returns false for other keys.
    bool HandleSliderKey(int key);
    // One step per wheel message whatever its size: − 1 when the delta is negative, else + 1.
    // Returns false for a message without any delta (the start or end of a touchpad gesture).
    bool HandleSliderWheel(int delta);

    void changeEvent(QEvent* event) override;
    void sliderChange(SliderChange change) override;

  private:
    int m_showPercent = 0;
    bool m_thumbInRail = false;
    QString m_bkgndSkin;
    QString m_posSkin;
    QString m_thumbSkin;
};

}  // namespace ui

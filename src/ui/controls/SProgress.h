#pragma once
// SProgress: the toolkit's progress bar ("progress"), base of the card's meters and progress bars.
// An integer range and value (the value setter clamps to the range and redraws), horizontal or
// vertical, drawn with a background skin and a position skin over the filled part.
// UI thread only.

#include <QString>
#include <QWidget>

#include "ui/controls/MeterPainter.h"

namespace ui {

class SProgress : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "progress")
    Q_PROPERTY(int min READ Min WRITE SetMin)
    Q_PROPERTY(int max READ Max WRITE SetMax)
    Q_PROPERTY(int value READ Value WRITE SetValue NOTIFY valueChanged)
    Q_PROPERTY(bool vertical READ IsVertical WRITE SetVertical)
    Q_PROPERTY(int showPercent READ ShowPercent WRITE SetShowPercent)
    Q_PROPERTY(QString bkgndSkin READ BkgndSkin WRITE SetBkgndSkin)
    Q_PROPERTY(QString posSkin READ PosSkin WRITE SetPosSkin)

  public:
    // The built-in artwork a bar gets when its layout names no skins.
    static constexpr const char* kDefaultBkgndSkin = "progress_bkgnd";
    static constexpr const char* kDefaultPosSkin = "progress_pos";

    explicit SProgress(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    void SetMin(int min) { SetRange(min, m_max); }
    int Max() const { return m_max; }
    void SetMax(int max) { SetRange(m_min, max); }
    // Sets both ends and pulls the value into the new range.
    void SetRange(int min, int max);
    int Value() const { return m_value; }
    // Clamps to [min, max]; redraws and emits valueChanged when the value changes.
    void SetValue(int value);
    bool IsVertical() const { return m_vertical; }
    void SetVertical(bool vertical);
    int ShowPercent() const { return m_showPercent; }
    void SetShowPercent(int on);
    QString BkgndSkin() const { return m_bkgndSkin; }
    void SetBkgndSkin(const QString& skin);
    QString PosSkin() const { return m_posSkin; }
    void SetPosSkin(const QString& skin);

    QSize sizeHint() const override;

  Q_SIGNALS:
    void valueChanged(int value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the control; the plain bar by default.
    virtual void Paint(QPainter& painter);
    // Lowers the value while painting (the meters' fall-off) without a signal or another redraw.
    void SetValueWhilePainting(int value) { m_value = value; }
    MeterPainter::Progress ProgressLook() const;

  private:
    int Clamp(int value) const;

    int m_min = 0;
    int m_max = 100;
    int m_value = 0;
    bool m_vertical = false;
    int m_showPercent = 0;
    QString m_bkgndSkin = QString::fromLatin1(kDefaultBkgndSkin);
    QString m_posSkin = QString::fromLatin1(kDefaultPosSkin);
};

}  // namespace ui

#pragma once
// SStateButton: the common part of NvCheckButton and NvRadioButton. A skinned checkable button that
// toggles only when "autoCheck" is on (otherwise its owner sets the state), and whose tooltip, caption
// and caption colour follow the checked state when "multitip", "multitext" or "multicolor" is on:
// unchecked → "tip1", "text1", "colortext1"; checked → "tip2", "text2", "colortext2".
//
// Skins: a frame skin (one with nine-slice margins) fills the button and the caption is centred on
// it; any other skin is an icon drawn at its own size, placed by "iconAlign"/"iconValign", with the
// caption beside it. UI-thread only.

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace ui {

class SStateButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString skin READ skin WRITE setSkin)
    Q_PROPERTY(QString focusSkin READ focusSkin WRITE setFocusSkin)
    Q_PROPERTY(int autoCheck READ autoCheck WRITE setAutoCheck)
    Q_PROPERTY(QString multitip READ multitip WRITE setMultitip)
    Q_PROPERTY(QString tip1 READ tip1 WRITE setTip1)
    Q_PROPERTY(QString tip2 READ tip2 WRITE setTip2)
    Q_PROPERTY(QString multitext READ multitext WRITE setMultitext)
    Q_PROPERTY(QString text1 READ text1 WRITE setText1)
    Q_PROPERTY(QString text2 READ text2 WRITE setText2)
    Q_PROPERTY(QString multicolor READ multicolor WRITE setMulticolor)
    Q_PROPERTY(QColor colortext1 READ colortext1 WRITE setColortext1)
    Q_PROPERTY(QColor colortext2 READ colortext2 WRITE setColortext2)
    Q_PROPERTY(QString iconAlign READ iconAlign WRITE setIconAlign)
    Q_PROPERTY(QString iconValign READ iconValign WRITE setIconValign)

  public:
    explicit SStateButton(QWidget* parent = nullptr);

    QString skin() const { return m_skin; }
    void setSkin(const QString& skin);
    QString focusSkin() const { return m_focusSkin; }
    void setFocusSkin(const QString& skin);
    int autoCheck() const { return m_autoCheck; }
    void setAutoCheck(int on) { m_autoCheck = on; }
    QString multitip() const { return m_multitip; }
    void setMultitip(const QString& on);
    QString tip1() const { return m_tip1; }
    void setTip1(const QString& tip);
    QString tip2() const { return m_tip2; }
    void setTip2(const QString& tip);
    QString multitext() const { return m_multitext; }
    void setMultitext(const QString& on);
    QString text1() const { return m_text1; }
    void setText1(const QString& text);
    QString text2() const { return m_text2; }
    void setText2(const QString& text);
    QString multicolor() const { return m_multicolor; }
    void setMulticolor(const QString& on);
    QColor colortext1() const { return m_colortext1; }
    void setColortext1(const QColor& color);
    QColor colortext2() const { return m_colortext2; }
    void setColortext2(const QColor& color);
    QString iconAlign() const { return m_iconAlign; }
    void setIconAlign(const QString& align);
    QString iconValign() const { return m_iconValign; }
    void setIconValign(const QString& align);

    // The caption colour in use: the state's "colortextN" when "multicolor" is on, else the palette's.
    QColor TextColor() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Applies the tip, caption and colour of the current checked state (each when its switch is on).
    void ApplyCheckState();

  private:
    static bool SwitchOn(const QString& value) { return !value.isEmpty() && value != QLatin1String("0"); }
    QRect IconRect(const QSize& icon) const;

    QString m_skin;
    QString m_focusSkin;
    int m_autoCheck = 0;
    QString m_multitip, m_tip1, m_tip2;
    QString m_multitext, m_text1, m_text2;
    QString m_multicolor;
    QColor m_colortext1, m_colortext2;
    QString m_iconAlign = QStringLiteral("left");
    QString m_iconValign = QStringLiteral("middle");
    QColor m_appliedColor;
};

}  // namespace ui

#pragma once
// SScrollText ("scrolltext"): a single-line text that scrolls one pixel at a time when it does not
// fit its width. "rolltype" 0 scrolls it as an endless loop (a second copy follows the first
// without a gap); 1 lets it enter again from the right edge after each pass. "speed" is the time
// between one-pixel steps in timeline units (10 per frame), counted down by 10 each frame: with
// 20 the text moves every third frame. A text that fits is placed by "textAlign" and does not move.
// The control is on its window's timeline only while it scrolls and is visible. UI-thread only.

#include <QString>
#include <QWidget>

#include "ui/controls/ITimelineHandler.h"

namespace ui {

class SScrollText : public QWidget, public ITimelineHandler {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "scrolltext,text")
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int speed READ speed WRITE setSpeed)
    Q_PROPERTY(int rolltype READ rolltype WRITE setRolltype)
    Q_PROPERTY(QString textAlign READ textAlign WRITE setTextAlign)

  public:
    explicit SScrollText(QWidget* parent = nullptr);
    ~SScrollText() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    int speed() const { return m_speed; }
    void setSpeed(int speed) { m_speed = speed; }
    int rolltype() const { return m_rollType; }
    void setRolltype(int type);
    QString textAlign() const { return m_textAlign; }
    void setTextAlign(const QString& align);

    int Offset() const { return m_offset; }
    // Width of the text when it scrolls; 0 when it fits.
    int TextWidth() const { return m_textWidth; }
    bool IsScrolling() const { return m_textWidth > 0; }

    void OnNextFrame() override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Measure();
    void UpdateTimeline();

    QString m_text;
    int m_speed = 20;
    int m_rollType = 0;
    QString m_textAlign = QStringLiteral("center");
    int m_offset = 0;
    int m_textWidth = 0;
    int m_countdown = 0;
    bool m_registered = false;
};

}  // namespace ui

#pragma once
// A small busy indicator (the animated image of the layouts): a rotating arc drawn with QPainter.
// It animates only while visible, so a hidden spinner costs nothing. UI thread only.

#include <QTimer>
#include <QWidget>

namespace k9 {

class CBusySpinner : public QWidget {
    Q_OBJECT
  public:
    explicit CBusySpinner(QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    QTimer m_timer;
    int m_angle = 0;
};

}  // namespace k9

#pragma once
// The device information dialog: a small modal dialog showing the text it was given (product,
// hardware and firmware versions, device type). UI thread only.

#include <QDialog>

namespace k9 {

class CDlgDeviceInfo : public QDialog {
    Q_OBJECT
  public:
    CDlgDeviceInfo(const QString& info, QWidget* parent = nullptr);

    QString Info() const;

  protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace k9

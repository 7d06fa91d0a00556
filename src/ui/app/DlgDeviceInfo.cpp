/*
 * Builds a fixed 320×160 frameless dialog holding a title, a close button and a mouse-selectable
 * label with the given text trimmed. The background is translucent, so the visible frame comes
 * from PaintDialogFrame in paintEvent. Closing rejects the dialog.
 */
#include "ui/app/DlgDeviceInfo.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "ui/app/DialogFrame.h"

namespace k9 {

CDlgDeviceInfo::CDlgDeviceInfo(const QString& info, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("dlg_deviceinfo"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(320, 160);
    const QString caption = QCoreApplication::translate("deviceInfo", "设备信息");
    setWindowTitle(caption);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("txt_title"));
    title->setGeometry(14, 8, 200, 24);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setProperty("id", 2);
    close->setToolTip(QCoreApplication::translate("deviceInfo", "Close"));
    // The position is set by hand to match the fixed width: 320 minus 36 puts the 28-pixel button
    // 8 pixels from the right edge.
    close->setGeometry(320 - 36, 6, 28, 28);
    close->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    close->setIconSize(QSize(14, 14));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* text = new QLabel(info.trimmed(), this);
    text->setObjectName(QStringLiteral("txt_info"));
    text->setGeometry(24, 44, 280, 100);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QString CDlgDeviceInfo::Info() const {
    // Finds the label again by its object name and returns an empty string if no such child
    // exists.
    const auto* text = findChild<QLabel*>(QStringLiteral("txt_info"));
    return text ? text->text() : QString();
}

void CDlgDeviceInfo::paintEvent(QPaintEvent*) {
    PaintDialogFrame(this);
}

}  // namespace k9

/*
 * Builds a confirm dialog from three parts: a caption naming the file, the selectable text from
 * Summary, and Apply and Cancel buttons wired to accept and reject. Applying the fit is left to
 * whoever checks the exec result.
 */
#include "ui/pages/DlgEqImport.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace k9 {

CDlgEqImport::CDlgEqImport(const QString& fileName, const EqFitResult& fit, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlg_eq_import"));
    setWindowTitle(tr("导入均衡器"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("%1 拟合到声卡的十段均衡（橙色曲线）：").arg(fileName), this);
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* values = new QLabel(Summary(fit), this);
    values->setObjectName(QStringLiteral("txt_eq_import_values"));
    values->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(values);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("应用"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btn_eq_apply"));
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CDlgEqImport::Summary(const EqFitResult& fit) {
    QStringList bands;
    for (int k = 0; k < card_eq::kBandCount; ++k) {
        const double f = card_eq::kFrequencies[size_t(k)];
        const QString hz = f >= 1000 ? QStringLiteral("%1k").arg(f / 1000) : QString::number(f);
        bands << QStringLiteral("%1 Hz: %2 dB").arg(hz, QString::asprintf("%+.1f", fit.gainDb[size_t(k)]));
    }
    return bands.join(QLatin1Char('\n')) + QLatin1Char('\n') +
           tr("拟合误差：%1 dB（均方根，20 Hz–16 kHz）").arg(QString::number(fit.rmsErrorDb, 'f', 2));
}

}  // namespace k9

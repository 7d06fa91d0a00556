#pragma once
// Asks whether an imported equaliser, shown as a preview curve on the main window's EQ, goes onto
// the card: the ten band values and how closely they follow the file. UI thread only.

#include <QDialog>

#include "core/eq/EqFit.h"

namespace k9 {

class CDlgEqImport : public QDialog {
    Q_OBJECT
  public:
    CDlgEqImport(const QString& fileName, const EqFitResult& fit, QWidget* parent = nullptr);
    // The text shown: the values and the fit error.
    static QString Summary(const EqFitResult& fit);
};

}  // namespace k9

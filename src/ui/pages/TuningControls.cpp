/*
 * Connects the main window's tuning controls to the undo history and the workspace. It owns undo,
 * redo and import-equaliser actions, and it filters slider presses so that each left-button drag
 * becomes one history gesture. It also adds preview and handle overlays to the equaliser widget:
 * handle drags become gestures, and handle gain requests become raw equaliser parameter changes.
 * An import reads and fits the file, shows the fitted curve, asks for confirmation and only then
 * writes all bands at once. m_pressGesture and m_handleGesture record open gestures so that each
 * BeginGesture gets exactly one EndGesture, including at destruction.
 */
#include "ui/pages/TuningControls.h"

#include <QAbstractSlider>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QWidget>
#include <utility>
#include <vector>

#include "core/base/Log.h"
#include "core/eq/EqImport.h"
#include "core/model/ParamTable.h"
#include "core/model/TuningHistory.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqHandles.h"
#include "ui/controls/eq/NvEqPreview.h"
#include "ui/pages/DlgEqImport.h"

namespace k9 {

namespace {

// Builds the import error shown to the user: a reason for the error code, a line suffix when the
// line is above 0, then the detail on a second line. kNone leaves the reason empty.
QString ProblemText(const EqImportProblem& problem) {
    QString reason;
    switch (problem.code) {
        case EqImportError::kUnreadable:
            reason = CTuningControls::tr("文件无法读取");
            break;
        case EqImportError::kTooLarge:
            reason = CTuningControls::tr("文件太大");
            break;
        case EqImportError::kUnknownFormat:
            reason = CTuningControls::tr("不是可识别的均衡器文件");
            break;
        case EqImportError::kNoPoints:
            reason = CTuningControls::tr("文件中没有均衡器设置");
            break;
        case EqImportError::kOutOfRange:
            reason = CTuningControls::tr("数值超出范围");
            break;
        case EqImportError::kBadLine:
            reason = CTuningControls::tr("内容无法识别");
            break;
        case EqImportError::kUnsupported:
            reason = CTuningControls::tr("含有不支持的设置");
            break;
        case EqImportError::kNone:
            break;
    }
    if (problem.line > 0) reason += CTuningControls::tr("（第%1行）").arg(problem.line);
    return CTuningControls::tr("无法导入均衡器文件：%1\n%2").arg(reason, problem.detail);
}

}  // namespace

CTuningControls::CTuningControls(QWidget* mainWindow, CWorkSpace& workSpace, CTuningHistory& history)
    : QObject(mainWindow), m_main(mainWindow), m_ws(workSpace), m_history(history) {
    m_undo = new QAction(tr("撤销"), this);
    m_undo->setObjectName(QStringLiteral("act_undo"));
    m_undo->setShortcut(QKeySequence::Undo);
    m_redo = new QAction(tr("重做"), this);
    m_redo->setObjectName(QStringLiteral("act_redo"));
    m_redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    m_import = new QAction(tr("导入均衡器..."), this);
    m_import->setObjectName(QStringLiteral("act_import_eq"));
    // Only undo and redo get window-wide shortcuts added to the main window. The import action
    // gets no shortcut and is not added here.
    for (QAction* a : {m_undo, m_redo}) {
        a->setShortcutContext(Qt::WindowShortcut);
        mainWindow->addAction(a);
    }
    connect(m_undo, &QAction::triggered, this, [this] { m_history.Undo(); });
    connect(m_redo, &QAction::triggered, this, [this] { m_history.Redo(); });
    connect(m_import, &QAction::triggered, this, &CTuningControls::ChooseEqFile);
    // Enablement follows the history on every change, and the call below sets it once for the
    // starting state.
    connect(&m_history, &CTuningHistory::Changed, this, &CTuningControls::UpdateActions);
    UpdateActions();
    HookControls();
}

CTuningControls::~CTuningControls() {
    // Both kinds of open gesture are ended, so the history is not left inside one.
    EndPressGesture();
    if (m_handleGesture) m_history.EndGesture();
}

void CTuningControls::UpdateActions() {
    m_undo->setEnabled(m_history.CanUndo());
    m_redo->setEnabled(m_history.CanRedo());
}

void CTuningControls::HookControls() {
    QWidget* content = m_main->findChild<QWidget*>(QStringLiteral("param_content"));
    // The filter goes on the sliders under "param_content" if that widget exists, and otherwise on
    // every slider in the main window. Sliders created later are not hooked.
    for (QAbstractSlider* slider : (content ? content : m_main.data())->findChildren<QAbstractSlider*>()) {
        slider->installEventFilter(this);
    }
    m_eq = m_main->findChild<ui::NvEQ*>();
    // Without an equaliser widget there are no overlays, and OnHandleGain is never connected.
    if (!m_eq) return;
    // The preview first, so the handles stay on top of it.
    m_preview = new ui::NvEqPreview(m_eq);
    m_handles = new ui::NvEqHandles(m_eq);
    m_handles->show();
    connect(m_handles, &ui::NvEqHandles::DragStarted, this, [this] {
        // The flag stops a repeated DragStarted from opening a second gesture, and DragFinished
        // only ends a gesture that was started.
        if (!m_handleGesture) m_history.BeginGesture();
        m_handleGesture = true;
    });
    connect(m_handles, &ui::NvEqHandles::DragFinished, this, [this] {
        if (m_handleGesture) m_history.EndGesture();
        m_handleGesture = false;
    });
    connect(m_handles, &ui::NvEqHandles::GainRequested, this, &CTuningControls::OnHandleGain);
}

void CTuningControls::OnHandleGain(int band, double gainDb) {
    // Bands outside 0…kBandCount-1 are dropped. The dB gain is converted to the card's raw value
    // and written as parameter kParamEqFirst + band.
    if (band < 0 || band >= card_eq::kBandCount) return;
    m_ws.OnControlChanged(kParamEqFirst + band, card_eq::RawOfGain(gainDb));
}

bool CTuningControls::eventFilter(QObject* watched, QEvent* event) {
    // Each left press opens one gesture. The flag stops a second press from opening another before
    // the first one ends.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_pressGesture) {
        m_pressGesture = true;
        m_history.BeginGesture();
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_pressGesture) {
        // After the control has handled its release, which may still move it.
        QMetaObject::invokeMethod(this, &CTuningControls::EndPressGesture, Qt::QueuedConnection);
    }
    // Events are never consumed, so the sliders still handle them.
    return QObject::eventFilter(watched, event);
}

void CTuningControls::EndPressGesture() {
    // Returns early when no press gesture is open, so the queued call and the destructor's call
    // end it at most once.
    if (!m_pressGesture) return;
    m_pressGesture = false;
    m_history.EndGesture();
}

void CTuningControls::ChooseEqFile() {
    const QString path = QFileDialog::getOpenFileName(m_main, tr("导入均衡器"), QString(),
                                                      tr("均衡器文件 (*.txt *.cfg);;所有文件 (*)"));
    // A cancelled file dialog returns an empty path, and nothing happens.
    if (!path.isEmpty()) ImportEqFile(path);
}

bool CTuningControls::PreviewEqFile(const QString& path, EqFitResult* fit) {
    EqImportData data;
    EqImportProblem problem;
    // A refused file is logged, the preview is cleared and the reason is shown to the user.
    if (!ReadEqFile(path, &data, &problem)) {
        K9_FAIL("equaliser file %s refused: %s", qUtf8Printable(path), qUtf8Printable(problem.Text()));
        ClearPreview();
        AppMessageBox(m_main, ProblemText(problem));
        return false;
    }
    const EqFitResult result = FitCardEq(data);
    // The fitted raw band values become a curve over the equaliser's own frequency table. The fit
    // is handed back even when there is no preview.
    if (m_preview && m_eq) m_preview->SetCurve(CardEqCurve(result.raw, m_eq->FrequencyTable()));
    if (fit) *fit = result;
    return true;
}

void CTuningControls::ClearPreview() {
    if (m_preview) m_preview->SetCurve({});
}

bool CTuningControls::ImportEqFile(const QString& path) {
    EqFitResult fit;
    if (!PreviewEqFile(path, &fit)) return false;
    // The preview stays visible while the confirmation dialog is open and is cleared whatever the
    // answer.
    CDlgEqImport dlg(QFileInfo(path).fileName(), fit, m_main);
    const bool accepted = dlg.exec() == QDialog::Accepted;
    ClearPreview();
    if (!accepted) return false;
    std::vector<std::pair<int, int>> values;
    // All bands are collected first and written in one SetParams call, with ids counting up from
    // kParamEqFirst. Its result is returned.
    for (int k = 0; k < card_eq::kBandCount; ++k) values.emplace_back(kParamEqFirst + k, fit.raw[size_t(k)]);
    return m_ws.SetParams(values);
}

}  // namespace k9

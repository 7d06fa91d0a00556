#pragma once
// The tuning helpers of the main window: undo and redo (Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, and the
// main menu's entries), the drag handles on the EQ curve, and the EQ import with its preview curve.
//
// Knobs and sliders of the parameter area open a history gesture on press and close it on release,
// so a drag is one undo step; the EQ handles do the same and set the band's parameter, which moves
// its slider and the curve through the workspace's change notice. An import is read, fitted,
// previewed as a second curve and, when the user agrees, set as one change (one undo step).
//
// Created by the main window after the effects page was initialised; the window, the workspace and
// the history must outlive it. UI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/eq/EqFit.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqHandles.h"
#include "ui/controls/eq/NvEqPreview.h"

class QAction;
class QWidget;

namespace k9 {

class CTuningHistory;
class CWorkSpace;

class CTuningControls : public QObject {
    Q_OBJECT
  public:
    CTuningControls(QWidget* mainWindow, CWorkSpace& workSpace, CTuningHistory& history);
    ~CTuningControls() override;

    QAction* UndoAction() const { return m_undo; }
    QAction* RedoAction() const { return m_redo; }
    QAction* ImportAction() const { return m_import; }

    // Asks for a file, then ImportEqFile.
    void ChooseEqFile();
    // Reads and fits the file, previews it and asks whether to apply it. False when the file was
    // refused (the user is told why) or the user declined; nothing changes then.
    bool ImportEqFile(const QString& path);
    // The preview alone; false (with the message) when the file is refused.
    bool PreviewEqFile(const QString& path, EqFitResult* fit = nullptr);
    void ClearPreview();

    ui::NvEqHandles* Handles() const { return m_handles; }
    ui::NvEqPreview* Preview() const { return m_preview; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void HookControls();
    void OnHandleGain(int band, double gainDb);
    void UpdateActions();
    void EndPressGesture();

    QPointer<QWidget> m_main;
    CWorkSpace& m_ws;
    CTuningHistory& m_history;
    QPointer<ui::NvEQ> m_eq;
    QPointer<ui::NvEqHandles> m_handles;
    QPointer<ui::NvEqPreview> m_preview;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_import = nullptr;
    bool m_pressGesture = false;  // a knob or slider is held
    bool m_handleGesture = false;
};

}  // namespace k9

// The effect file transfers of the effects page: using a file, storing one into a card slot, and
// the bulk-send worker's progress and result (message 1125).
#include <QFile>
#include <QWidget>
#include <algorithm>

#include "core/base/Log.h"
#include "core/base/WindowMessage.h"
#include "core/model/EffectFile.h"
#include "core/model/TuningHistory.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/CTipWnd.h"
#include "ui/pages/EventHandlerEffect.h"
#include "ui/controls/AppMessageBox.h"

namespace k9 {

namespace {
constexpr const char* kForbidOperation = "forbid_operation";
}  // namespace

bool CEventHandlerEffect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_main && event->type() == WindowMessageEvent::Type()) {
        const auto* msg = static_cast<WindowMessageEvent*>(event);
        if (msg->Message() == kMsgUser101 && OnTransferMessage(msg->WParam(), msg->LParam())) return true;
    }
    return QObject::eventFilter(watched, event);
}

bool CEventHandlerEffect::OnTransferMessage(uintptr_t wParam, intptr_t lParam) {
    if (wParam == kWParamProgress) {
        QWidget* bar = Named("progress_eff_download");
        if (bar) {
            binder_widgets::SetBarValue(bar, int(std::clamp<intptr_t>(lParam, 0, 100)));
            bar->show();
        }
        return true;
    }
    if (wParam != kWParamResult) return false;
    SetVisible("progress_eff_download", false);
    SetVisible(kForbidOperation, false);
    m_transferRunning = false;
    if (lParam == 0) {
        const QString verb = m_transferKind == Transfer::kSave ? tr("保存") : tr("使用");
        ShowTransferTip(tr("%1%2音效失败!").arg(verb, m_transferName));
    } else if (m_transferKind == Transfer::kSave) {
        ShowTransferTip(tr("保存%1音效成功!").arg(m_transferName));
        // The upload already put the file's values into the model: the file becomes the current
        // effect as when it is used, so title, marks and tree tell what the controls show.
        if (m_ws) MakeFileCurrent(m_transferName, m_transferPath);
    }
    return true;
}

bool CEventHandlerEffect::UseEffectFile(const QString& name, const QString& path) {
    return StartEffectFileTransfer(Transfer::kUse, kTargetRunning, name, path);
}

bool CEventHandlerEffect::SaveEffectFileToDevice(int slot, const QString& name, const QString& path) {
    if (slot < kTargetCustomFirst || slot > kTargetCustomLast) {
        K9_FAIL("no custom slot %d on the card", slot);
        return false;
    }
    return StartEffectFileTransfer(Transfer::kSave, slot, name, path);
}

bool CEventHandlerEffect::StartEffectFileTransfer(Transfer kind, int target, const QString& name,
                                                  const QString& path) {
    if (!m_ws || !m_ws->IsReady()) {
        AppMessageBox(m_main, tr("未连接设备"));
        return false;
    }
    SetVisible(kForbidOperation, true);
    m_transferKind = kind;
    m_transferName = name;
    m_transferPath = path;
    // Loading the file's values and making it the current effect are one undo step.
    CTuningHistory::Gesture step(kind == Transfer::kUse ? m_history : nullptr);
    if (!m_ws->LoadEffectFile(path, target)) {
        K9_FAIL("cannot load the effect file: %s", qPrintable(m_ws->LastError()));
        SetVisible(kForbidOperation, false);
        return false;
    }
    m_transferRunning = true;
    // A file put to use is the current effect at once; one stored into a card slot becomes it
    // when the card has taken the whole file.
    if (kind == Transfer::kUse) MakeFileCurrent(name, path);
    return true;
}

void CEventHandlerEffect::MakeFileCurrent(const QString& name, const QString& path) {
    m_ws->SetEffectFile(name, path);
    RefreshEffectState();
    ClearPresetMarks();
}

bool CEventHandlerEffect::EffectFileReadable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    EffectFileData data;
    QString error;
    return ParseEffectFile(file.readAll(), &data, &error);
}

void CEventHandlerEffect::ShowTransferTip(const QString& text) {
    if (!m_main) return;
    const QPoint global = m_main->mapToGlobal(m_tipAnchor);
    ui::CTipWnd::ShowTip(global.x(), global.y(), text, kTransferTipMs);
}

}  // namespace k9

#pragma once
// CEventHandlerEffect: the logic behind the upper half of the main window: the 24 effect buttons
// (the card's nine built-in effects and three custom slots, twelve effects kept on the computer),
// the mixer, equaliser, reverb, voice-change and electronic-voice areas with their preset, save and
// restore buttons, the current-effect title, the transfer progress bar and the overlays that block
// what the current effect does not use.
//
// It binds the parameter controls to the workspace through its binder (lent to the workspace),
// turns clicks into workspace operations, follows the workspace's events, and offers the effect
// trees two operations: use an effect file, and save one into a custom slot of the card.
//
// Lifecycle: constructed with the main window (the notify-centre subscriptions are made then);
// Init(mainWindow, workSpace) once the window's layout exists; Uninit() (or the destructor) before
// the window's controls go away. The page filters the main window's events to receive the bulk
// transfer messages (1125, wParam 3 progress / 7 result). The cloud list, the effect trees and the
// hotkeys are reached through small interfaces set before Init; without them the page shows none
// of their parts.
//
// UI thread only. The effect file upload runs on the protocol's bulk-send worker, which reaches the
// page only through message 1125.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>
#include <vector>

#include "core/model/EffectRecord.h"
#include "ui/pages/ParamControlBinder.h"

class QAbstractButton;
class QTabWidget;

namespace ui {
class NvEQ;
}

namespace k9 {

class CTuningHistory;
class CWorkSpace;
class ICloudEffectList;
class IEffectHotkeys;
class IEffectTree;

class CEventHandlerEffect : public QObject {
    Q_OBJECT
  public:
    using Binder = CParamControlBinder<CWorkSpace>;

    static constexpr int kEffectButtonFirst = 10000;
    static constexpr int kEffectButtonCount = 24;
    static constexpr int kDeviceEffectButtons = 12;
    static constexpr int kSaveEffectButton = 12100;
    static constexpr int kPresetButtonBase = 11000;   // + 100 · group + number
    static constexpr int kSavePresetBase = 12000;     // + group
    static constexpr int kRestorePresetBase = 13000;  // + group
    static constexpr int kMeterMic = 9000;
    static constexpr int kMeterAccomp = 9001;
    static constexpr int kTabEffects = 900;
    static constexpr int kTabEffectLists = 901;
    static constexpr int kTabReverbPitch = 902;
    static constexpr int kFlushIntervalMs = 200;
    static constexpr int kForbidOperationMs = 200;  // timer 1012
    static constexpr int kButtonTipMs = 2000;
    static constexpr int kTransferTipMs = 1000;
    static constexpr int kWriteFailureTipMs = 3000;
    static constexpr int kEffectFileInUse = 164;

    // The kind of the running effect transfer.
    enum class Transfer : int { kNone = 0, kUse = 1, kSave = 2 };

    explicit CEventHandlerEffect(QObject* parent = nullptr);
    ~CEventHandlerEffect() override;

    // Plug-ins of later parts (not owned; null = that part is not there). Set before Init.
    void SetEffectTrees(IEffectTree* local, IEffectTree* cloud);
    void SetHotkeys(IEffectHotkeys* hotkeys) { m_hotkeys = hotkeys; }
    void SetCloudEffectList(ICloudEffectList* list) { m_cloudList = list; }
    // The undo history (not owned): its "modified" mark goes into the title ("当前音效：%s *"),
    // and a file put to use is one step.
    void SetTuningHistory(CTuningHistory* history);

    // Binds the controls, hands the binder to the workspace, sets the workspace's flush scheduler
    // (throttle, 200 ms), collects the buttons and windows, configures the EQ editor, shows the
    // link state and the current effect. Neither argument is owned; both must outlive Uninit().
    void Init(QWidget* mainWindow, CWorkSpace* workSpace);
    // Takes the binder back from the workspace, ends the subscriptions and stops the cloud list.
    void Uninit();

    // Click handlers.
    void SelectEffect(int id);
    void ApplyPresetButton(int id);
    void SavePreset(int id);
    void RestorePresetGroup(int id);
    void SaveCurrentEffect();
    void ToggleOriginalSound();

    // Views of the current state.
    void RefreshEffectState();
    void RefreshEffectNames();
    void RefreshPresetNames();
    void ClearPresetMarks();

    // Operations of the effect trees.
    void SetTipAnchor(int x, int y) { m_tipAnchor = QPoint(x, y); }
    bool UseEffectFile(const QString& name, const QString& path);
    bool SaveEffectFileToDevice(int slot, const QString& name, const QString& path);

    // Message 1125 of the bulk-send worker; true when handled.
    bool OnTransferMessage(uintptr_t wParam, intptr_t lParam);

    Binder& ParamBinder() { return m_binder; }
    // How often the equaliser curve was changed to follow the model (once per changed band).
    int EqCurveUpdates() const { return m_eqCurveUpdates; }
    // How often the user was told that the card does not take the writes (once per failing streak).
    int WriteFailureTips() const { return m_writeFailureTips; }
    static QString WriteFailureText();
    bool IsPresetMarked() const { return m_presetMarked; }
    bool IsOriginalSoundKept() const { return m_kept.has_value(); }
    // The effect button index (0…23) shown as selected, or -1.
    int SelectedEffectIndex() const;

    // Button-text shortening rules.
    static QString ShortEffectText(const QString& text);  // longer than 7: 6 characters + ".."
    static QString ShortPresetText(const QString& text);  // longer than 5: 4 characters + ".."

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Subscribe();
    void ConnectControls();
    void ConnectEffectButtons();
    void ConnectPresetButtons();
    void ConnectPageControls();
    void CollectWindows();
    void ConfigureEqEditor();
    void EnableControls();
    void OnParamChanged(const std::vector<std::pair<int, int>>& values);
    // The workspace's change notice: the bound controls and the equaliser curve pull the values.
    void OnParamsChanged(const QList<int>& ids);
    // The effect file becomes the current effect: workspace state, title, marks and trees.
    void MakeFileCurrent(const QString& name, const QString& path);
    void OnDeviceChanged();
    void OnWritesFailing(bool failing);
    void OnLevels(const uint8_t* report);
    void OnForbidOperation();
    void OnTabChanged(int tabId, int page);
    void UpdateReverbTabOverlays(int page);
    void ApplyEffectTitle(const QString& name);
    // The parts of RefreshEffectState: the effect button that stands for the current state (-1:
    // none), the selection and its tab page, the overlays and the save button the effect rules
    // out, and the reverb or pitch tab a voice effect needs.
    static int EffectButtonOf(const EffectRecord& cur, int effect);
    void ShowSelectedEffect(int selected);
    void ShowEffectOverlays(const EffectRecord& cur, int effect);
    void ShowVoiceTab(int effect);
    // After a save: when the selected effect now holds the current values, they are the mark's
    // reference.
    void RebaseMarkOnSelectedEffect();
    bool StartEffectFileTransfer(Transfer kind, int target, const QString& name, const QString& path);
    bool BeginFileEffect(const EffectRecord& effect, int buttonId);
    // True when the effect file at `path` would be accepted for an upload.
    static bool EffectFileReadable(const QString& path);
    void ShowButtonTip(int id, const QString& text);
    void ShowTransferTip(const QString& text);
    void SetEqBand(int band, int value);
    int Param(int id) const;
    void SetVisible(const char* name, bool visible);
    QWidget* Named(const char* name) const;
    QAbstractButton* ButtonById(int id) const;
    QTabWidget* Tab(int id) const;
    int TabPage(int id) const;
    void SetTabPage(int id, int page);

    Binder m_binder;
    QMetaObject::Connection m_noticeConnection;
    QMetaObject::Connection m_writeConnection;
    int m_writeFailureTips = 0;
    int m_eqCurveUpdates = 0;
    QPointer<QWidget> m_main;
    CWorkSpace* m_ws = nullptr;
    std::array<QPointer<QAbstractButton>, kEffectButtonCount> m_effectButtons{};
    std::array<std::vector<QPointer<QAbstractButton>>, 3> m_presetGroups;  // equaliser, reverb, voice
    std::vector<QPointer<QAbstractButton>> m_customPresetButtons;
    QPointer<ui::NvEQ> m_eq;
    int m_menuEffectId = -1;
    int m_menuPresetId = -1;
    Transfer m_transferKind = Transfer::kNone;
    QString m_transferName;
    QString m_transferPath;
    QPoint m_tipAnchor;
    std::optional<EffectRecord> m_kept;
    bool m_presetMarked = false;
    bool m_transferRunning = false;  // from the start of an upload until its result (1125, wParam 7)
    bool m_settingTabs = false;
    QPoint m_reverbOrigin;
    QTimer m_forbidTimer;  // timer 1012
    IEffectTree* m_localTree = nullptr;
    IEffectTree* m_cloudTree = nullptr;
    IEffectHotkeys* m_hotkeys = nullptr;
    ICloudEffectList* m_cloudList = nullptr;
    CTuningHistory* m_history = nullptr;
    QString m_titleName;  // the name the title shows, kept for the mark
};

}  // namespace k9

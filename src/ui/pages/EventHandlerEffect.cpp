/*
 * Runs the effects page: the constructor arms the forbid-operation timer and subscribes to
 * notify-centre events, and Init binds the parameter controls, connects the workspace's signals,
 * collects the buttons, wires their clicks, enables them and draws the equaliser and the current
 * state. All widgets are looked up under m_main by id or object name, and every lookup may yield
 * null, which the callers skip. m_ws is set by Init and cleared by Uninit, so the handlers that
 * read it do nothing before Init and after Uninit. Init must come after the window's layout
 * exists.
 */
#include "ui/pages/EventHandlerEffect.h"

#include <QAbstractButton>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/Events.h"
#include "core/base/Log.h"
#include "core/base/NotifyCenter.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/CTipWnd.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/NvProgressEX1.h"
#include "ui/controls/SMoveThumb.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/pages/EffectPageBindings.h"
#include "ui/pages/ICloudEffectList.h"
#include "ui/pages/IEffectHotkeys.h"
#include "ui/pages/IEffectTree.h"

namespace k9 {

namespace {

// Ids of the first preset button and the number of preset buttons of groups 1…3.
constexpr std::array<int, 3> kPresetFirst{11101, 11201, 11301};
// Group g's preset ids run from kPresetFirst[g] upward, e.g. group 2 is 11201…11211; the first ids
// equal kPresetButtonBase + 100 · group + 1.
constexpr std::array<int, 3> kPresetCount{10, 11, 8};
// Band k of the equaliser is driven by parameter kParamEqFirst + k, so this list's order fixes the
// parameter mapping.
constexpr std::array<double, 10> kEqFrequencies{55, 80, 150, 250, 500, 800, 1000, 2000, 4000, 10000};
constexpr double kEqQ = 1.7;
constexpr int kEqPeaking = 2;
constexpr const char* kOriginalSound = "Oneclick_soundTrack";
constexpr const char* kForbidOperation = "forbid_operation";

// The equaliser gain in dB of a band's raw value.
double EqGain(int raw) { return raw / 10.0 - 12.0; }

// A click on a button that checks itself is undone: only the page decides what is checked.
void UndoSelfToggle(QAbstractButton* b) {
    // Flipping the state back leaves the check marks to the page's own refresh; buttons that do
    // not toggle themselves are left alone.
    if (b && binder_widgets::TogglesItself(b)) b->setChecked(!b->isChecked());
}

// Without a card no level reports come: the meter sinks to 0 on its own instead of freezing at
// the last level under the overlay.
void ResetMeter(QWidget* meter) {
    // An NvProgressEX1 is armed to fall off by itself; any other meter widget is set straight to
    // 0.
    if (auto* sinking = qobject_cast<ui::NvProgressEX1*>(meter)) {
        sinking->ArmFallOff();
    } else {
        binder_widgets::SetBarValue(meter, 0);
    }
}

}  // namespace

CEventHandlerEffect::CEventHandlerEffect(QObject* parent) : QObject(parent) {
    // One shot: OnForbidOperation shows the overlay and starts the timer; start() on a running
    // timer restarts it, so the overlay stays until 200 ms after the last event.
    m_forbidTimer.setSingleShot(true);
    m_forbidTimer.setInterval(kForbidOperationMs);
    connect(&m_forbidTimer, &QTimer::timeout, this, [this] {
        // The overlay stays up through a running upload.
        if (!m_transferRunning) SetVisible(kForbidOperation, false);
    });
    // Subscribing in the constructor means events can arrive before Init; their handlers check
    // m_main or m_ws first.
    Subscribe();
}

// After an explicit Uninit, m_ws is null, so a second call skips stopping the cloud list.
CEventHandlerEffect::~CEventHandlerEffect() { Uninit(); }

void CEventHandlerEffect::SetEffectTrees(IEffectTree* local, IEffectTree* cloud) {
    m_localTree = local;
    m_cloudTree = cloud;
}

void CEventHandlerEffect::Subscribe() {
    NotifyCenter& nc = NotifyCenter::Instance();
    nc.Subscribe<EventParamChanged>(this, [this](const EventParamChanged& e) { OnParamChanged(e.values); });
    nc.Subscribe<EventDeviceChanged>(this, [this](const EventDeviceChanged&) { OnDeviceChanged(); });
    nc.Subscribe<EventClearPresetBtnStatu>(this, [this](const EventClearPresetBtnStatu&) {
        // Marks are only cleared when some are set.
        if (m_presetMarked) ClearPresetMarks();
    });
    nc.Subscribe<EventVolumeRecvData>(this,
                                      [this](const EventVolumeRecvData& e) { OnLevels(e.data.data()); });
    nc.Subscribe<EventForbidNoiseReductionLevelParam>(
        this, [this](const EventForbidNoiseReductionLevelParam& e) {
            // The noise-reduction level overlay is shown while the event's switch is off.
            SetVisible("forbid_NoiseReductionLevel_param", !e.on);
        });
    nc.Subscribe<EventForbidOpreateWindow>(this,
                                           [this](const EventForbidOpreateWindow&) { OnForbidOperation(); });
}

void CEventHandlerEffect::Init(QWidget* mainWindow, CWorkSpace* workSpace) {
    // Both are needed; on failure nothing is set and the page stays unbound.
    if (!mainWindow || !workSpace) {
        K9_FAIL("the effects page needs the main window and the workspace");
        return;
    }
    m_main = mainWindow;
    m_ws = workSpace;
    // The main window becomes the event sender only if the workspace has none yet.
    if (!m_ws->EventSender()) m_ws->SetEventSender(mainWindow);
    QWidget* content = mainWindow->findChild<QWidget*>(QStringLiteral("param_content"));
    m_binder.SetWorkSpace(m_ws);
    // Bindings are searched under "param_content" when it exists, otherwise under the whole
    // window.
    m_binder.SetRoot(content ? content : mainWindow);
    m_binder.SetParamDefs(m_ws->Definitions());
    // The binder gets its workspace, root and definitions before the table's bindings are made.
    BindEffectPage(m_binder);
    m_noticeConnection =
        connect(m_ws, &CWorkSpace::ParamsChanged, this, &CEventHandlerEffect::OnParamsChanged);
    m_writeConnection =
        connect(m_ws, &CWorkSpace::WritesFailing, this, &CEventHandlerEffect::OnWritesFailing);
    m_ws->SetFlushScheduler(0, kFlushIntervalMs);
    // eventFilter receives the main window's events, among them the transfer messages.
    mainWindow->installEventFilter(this);

    // CollectWindows fills the button arrays and m_eq that the next steps and ConfigureEqEditor
    // read, so it must come first.
    CollectWindows();
    ConnectControls();
    EnableControls();
    // The overlay blocks the level control while the one-key noise parameter is 0.
    SetVisible("forbid_NoiseReductionLevel_param", Param(kParamOneKeyNoise) == 0);
    SetVisible("progress_eff_download", false);
    // The saved tab index is read from "nCurSelTabIndex" in "tabCloudEffecet", default 0;
    // SetTabPage ignores an index the tab widget does not have.
    SetTabPage(kTabEffectLists, m_ws->Settings().GetInt(QStringLiteral("nCurSelTabIndex"),
                                                        QStringLiteral("tabCloudEffecet"), 0));
    ConfigureEqEditor();
    OnDeviceChanged();
    RefreshPresetNames();
    RefreshEffectNames();
    m_ws->RefreshControls();
    RefreshEffectState();
    // The fetch animation is shown only when a download was actually started.
    if (m_cloudList && m_cloudList->StartListDownload()) SetVisible("ani_fetch_cloud_eff", true);
}

void CEventHandlerEffect::Uninit() {
    NotifyCenter::Instance().Unsubscribe(this);
    m_forbidTimer.stop();
    // Skipped when Init never ran or Uninit already did, because m_ws is null then.
    if (m_cloudList && m_ws) m_cloudList->StopListDownload(100);
    disconnect(m_noticeConnection);
    disconnect(m_writeConnection);
    if (m_main) m_main->removeEventFilter(this);
    // From here on, Param returns 0 and the workspace notices return early.
    m_ws = nullptr;
}

void CEventHandlerEffect::CollectWindows() {
    for (int i = 0; i < kEffectButtonCount; ++i)
        m_effectButtons[size_t(i)] = ButtonById(kEffectButtonFirst + i);
    m_customPresetButtons.clear();
    for (size_t g = 0; g < m_presetGroups.size(); ++g) {
        m_presetGroups[g].clear();
        for (int n = 0; n < kPresetCount[g]; ++n)
            m_presetGroups[g].push_back(ButtonById(kPresetFirst[g] + n));
        // Custom slots are numbered inside their group from CustomPresetBase(g), so number n of
        // group g has id kPresetFirst[g] − 1 + n; number 1 of group 1 would be 11101. All three
        // groups go into one flat list, cleared once above.
        const int firstCustom = CustomPresetBase(int(g) + 1);
        for (int s = 0; s < kCustomPresetSlots; ++s) {
            m_customPresetButtons.push_back(ButtonById(kPresetFirst[g] - 1 + firstCustom + s));
        }
    }
    // Null when "eq_curve" is not an NvEQ; ConfigureEqEditor then builds one inside it.
    m_eq = qobject_cast<ui::NvEQ*>(Named("eq_curve"));
}

void CEventHandlerEffect::ConnectControls() {
    ConnectEffectButtons();
    ConnectPresetButtons();
    ConnectPageControls();
}

void CEventHandlerEffect::ConnectEffectButtons() {
    for (int i = 0; i < kEffectButtonCount; ++i) {
        QAbstractButton* b = m_effectButtons[size_t(i)];
        if (!b) continue;
        const int id = kEffectButtonFirst + i;
        connect(b, &QAbstractButton::clicked, this, [this, b, id] {
            UndoSelfToggle(b);
            SelectEffect(id);
        });
        // The context menu exists only when hotkeys were set before Init.
        if (m_hotkeys) {
            b->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(b, &QWidget::customContextMenuRequested, this, [this, b, id](const QPoint& pos) {
                // m_menuEffectId names the button only while ShowEffectButtonMenu runs and is -1
                // again once it returns.
                m_menuEffectId = id;
                m_hotkeys->ShowEffectButtonMenu(id, b->mapToGlobal(pos));
                m_menuEffectId = -1;
            });
        }
    }
}

void CEventHandlerEffect::ConnectPresetButtons() {
    // Generic lambda: `handler` is a member function pointer called with the button's id; a
    // missing button gets no connection.
    auto onClick = [this](int id, auto handler) {
        if (QAbstractButton* b = ButtonById(id)) {
            connect(b, &QAbstractButton::clicked, this, [this, b, id, handler] {
                UndoSelfToggle(b);
                (this->*handler)(id);
            });
        }
    };
    // The base id 11000 is itself a preset button.
    onClick(kPresetButtonBase, &CEventHandlerEffect::ApplyPresetButton);
    for (const auto& group : m_presetGroups) {
        for (QAbstractButton* b : group) {
            if (b) onClick(ui::ControlId(b), &CEventHandlerEffect::ApplyPresetButton);
        }
    }
    for (int g = 1; g <= 3; ++g) {
        // Save buttons are 12001…12003 and restore buttons 13001…13003.
        onClick(kSavePresetBase + g, &CEventHandlerEffect::SavePreset);
        onClick(kRestorePresetBase + g, &CEventHandlerEffect::RestorePresetGroup);
    }
    for (QAbstractButton* b : m_customPresetButtons) {
        if (!b) continue;
        // No preset menu exists: the button is only remembered.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this,
                [this, b] { m_menuPresetId = ui::ControlId(b); });
    }
}

// The save button, the original-sound switch, the cloud list's retry, the tabs and the reverb view.
void CEventHandlerEffect::ConnectPageControls() {
    if (QAbstractButton* b = ButtonById(kSaveEffectButton)) {
        connect(b, &QAbstractButton::clicked, this, [this] { SaveCurrentEffect(); });
    }
    if (auto* b = qobject_cast<QAbstractButton*>(Named(kOriginalSound))) {
        connect(b, &QAbstractButton::clicked, this, [this, b] {
            // A button whose owner sets the state is toggled here; Qt's check box did it already.
            if (!binder_widgets::TogglesItself(b)) b->setChecked(!b->isChecked());
            ToggleOriginalSound();
        });
    }
    // The retry button is only enabled and wired when a cloud list exists.
    if (auto* retry = qobject_cast<QAbstractButton*>(Named("btn_cloud_retry")); retry && m_cloudList) {
        retry->setEnabled(true);
        connect(retry, &QAbstractButton::clicked, this, [this] {
            SetVisible("wnd_cloud_eff_refresh", false);
            if (m_cloudList->StartListDownload()) SetVisible("ani_fetch_cloud_eff", true);
        });
    }
    for (int id : {kTabEffects, kTabEffectLists, kTabReverbPitch}) {
        if (QTabWidget* tab = Tab(id)) {
            connect(tab, &QTabWidget::currentChanged, this, [this, id](int page) { OnTabChanged(id, page); });
        }
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(Named("reverb_scrollview"))) {
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this](int y) { m_reverbOrigin.setY(y); });
        connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                [this](int x) { m_reverbOrigin.setX(x); });
    }
}

void CEventHandlerEffect::EnableControls() {
    std::vector<QWidget*> live;
    for (QAbstractButton* b : m_effectButtons) live.push_back(b);
    for (const auto& group : m_presetGroups) live.insert(live.end(), group.begin(), group.end());
    for (int id :
         {kPresetButtonBase, kSaveEffectButton, kSavePresetBase + 1, kSavePresetBase + 2, kSavePresetBase + 3,
          kRestorePresetBase + 1, kRestorePresetBase + 2, kRestorePresetBase + 3}) {
        live.push_back(ButtonById(id));
    }
    live.push_back(Named(kOriginalSound));
    for (const EffectPageBinding& b : kEffectPageBindings) {
        live.push_back(ui::FindById(m_main, b.control));
        if (b.param == kParamKey) {
            // The table lists only key option 0; options 1…11 have ids 601019 … 611019.
            for (int k = 1; k < 12; ++k) live.push_back(ui::FindById(m_main, kKeyRadioFirst + 1000 * k));
        }
    }
    for (QWidget* w : live) {
        // Null entries are skipped.
        if (w) w->setEnabled(true);
    }
}

void CEventHandlerEffect::ConfigureEqEditor() {
    if (!m_eq) {
        // A plain area in the layout: the editor is placed inside it.
        QWidget* area = Named("eq_curve");
        if (!area) return;
        // A zero-margin layout makes the editor fill the placeholder area.
        m_eq = new ui::NvEQ(area);
        m_eq->setObjectName(QStringLiteral("eq_curve_editor"));
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_eq);
    }
    // Bands are added only to an empty model, so a second Init does not duplicate them.
    if (m_eq->Model().BandCount() == 0) {
        for (double f : kEqFrequencies) m_eq->AddBand(kEqPeaking, f, 0.0, kEqQ);
    }
    for (int k = 0; k < int(kEqFrequencies.size()); ++k) SetEqBand(k, Param(kParamEqFirst + k));
    m_eq->RecalcAll();
    // Every drag handle is hidden.
    for (int id = 0; id <= ui::NvEQ::kMaxThumbId; ++id) {
        if (ui::SMoveThumb* handle = m_eq->Thumb(id)) handle->hide();
    }
}

void CEventHandlerEffect::SetEqBand(int band, int value) {
    // Bands outside the model are ignored. EqGain maps raw 120 to 0 dB, 150 to +3 dB and 0 to −12
    // dB.
    if (!m_eq || band < 0 || band >= m_eq->Model().BandCount()) return;
    m_eq->SetBandValue(band, EqGain(value), ui::EqBandField::Gain);
}

// --- notify-centre events ---------------------------------------------------------------------

void CEventHandlerEffect::OnParamsChanged(const QList<int>& ids) {
    if (!m_ws) return;
    // Every id goes to the binder; only EQ ids go on to the curve.
    m_binder.ShowParams(ids);
    if (!m_eq) return;
    for (int id : ids) {
        if (id < kParamEqFirst || id > kParamEqLast) continue;
        const int band = id - kParamEqFirst;
        // A refresh names every band: only a band whose gain moved redraws the curve.
        if (band >= m_eq->Model().BandCount() || m_eq->Model().Band(band).gain == EqGain(Param(id))) continue;
        SetEqBand(band, Param(id));
        ++m_eqCurveUpdates;
    }
}

void CEventHandlerEffect::OnParamChanged(const std::vector<std::pair<int, int>>& values) {
    // The values themselves reach the view through the change notice; this event only tells
    // that the card switched its effect.
    if (!m_ws) return;
    bool effectChanged = false;
    for (const auto& entry : values) {
        // Only a change of kParamEffectNumber counts.
        if (entry.first == kParamEffectNumber) effectChanged = true;
    }
    if (!effectChanged) return;
    RefreshEffectState();
    // A new effect drops the original-sound state: the switch is unchecked and the kept record
    // cleared.
    if (auto* b = qobject_cast<QAbstractButton*>(Named(kOriginalSound))) b->setChecked(false);
    m_kept.reset();
}

void CEventHandlerEffect::OnDeviceChanged() {
    if (!m_main) return;
    if (QWidget* status = Named("txt_dev_status")) {
        binder_widgets::SetText(status, QString());
        // The status text is cleared and hidden on every device change.
        status->hide();
    }
    // Without a workspace the card counts as not ready.
    const bool ready = m_ws && m_ws->IsReady();
    SetVisible("forbid_device_conn_status", !ready);
    if (!ready) {
        ResetMeter(ui::FindById(m_main, kMeterMic));
        ResetMeter(ui::FindById(m_main, kMeterAccomp));
    }
}

void CEventHandlerEffect::OnLevels(const uint8_t* report) {
    if (!m_main) return;
    // Each level byte is scaled by 10, e.g. 7 gives 70; the report must hold at least six bytes,
    // as no length is checked here.
    binder_widgets::SetBarValue(ui::FindById(m_main, kMeterMic), report[4] * 10);
    binder_widgets::SetBarValue(ui::FindById(m_main, kMeterAccomp), report[5] * 10);
}

void CEventHandlerEffect::OnForbidOperation() {
    SetVisible(kForbidOperation, true);
    m_forbidTimer.start();
}

QString CEventHandlerEffect::WriteFailureText() { return tr("参数设置失败，请检查设备连接！"); }

void CEventHandlerEffect::OnWritesFailing(bool failing) {
    // The workspace reports a streak, not each write, so a knob dragged against a silent card
    // brings one tip; the tip goes as soon as the card takes a write again. The changes themselves
    // stay queued for the next write.
    ui::CTipWnd* tip = ui::CTipWnd::Current();
    if (!failing) {
        // Only a tip showing the failure text is hidden, so a tip with another message stays.
        if (tip && tip->Text() == WriteFailureText()) tip->hide();  // its timer still disposes of it
        return;
    }
    // The streak is counted even without a main window; the tip itself appears at the cursor.
    ++m_writeFailureTips;
    if (m_main)
        ui::CTipWnd::ShowTip(QCursor::pos().x(), QCursor::pos().y(), WriteFailureText(), kWriteFailureTipMs);
}

void CEventHandlerEffect::ShowButtonTip(int id, const QString& text) {
    if (m_main) ui::CTipWnd::ShowTipAtControl(m_main, id, text, kButtonTipMs);
}

int CEventHandlerEffect::Param(int id) const {
    // Ids outside [0, kParamCount) and a missing workspace both give 0.
    return m_ws && id >= 0 && id < kParamCount ? m_ws->CurrentState().values[size_t(id)] : 0;
}

QWidget* CEventHandlerEffect::Named(const char* name) const {
    // findChild searches all descendants by object name.
    return m_main ? m_main->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

void CEventHandlerEffect::SetVisible(const char* name, bool visible) {
    if (QWidget* w = Named(name)) w->setVisible(visible);
}

QAbstractButton* CEventHandlerEffect::ButtonById(int id) const {
    return qobject_cast<QAbstractButton*>(ui::FindById(m_main, id));
}

QTabWidget* CEventHandlerEffect::Tab(int id) const {
    return qobject_cast<QTabWidget*>(ui::FindById(m_main, id));
}

int CEventHandlerEffect::TabPage(int id) const {
    QTabWidget* tab = Tab(id);
    // -1 when the id is not a tab widget.
    return tab ? tab->currentIndex() : -1;
}

void CEventHandlerEffect::SetTabPage(int id, int page) {
    QTabWidget* tab = Tab(id);
    // An out-of-range page keeps the current one, e.g. a saved 5 on a three-page tab.
    if (tab && page >= 0 && page < tab->count()) tab->setCurrentIndex(page);
}

}  // namespace k9

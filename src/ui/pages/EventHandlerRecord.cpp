/*
 * Drives the recorder panel: it records into tmp_record.mp3 in the data folder, plays it back with
 * a seekable slider and a level meter, and copies it to a file the user picks. Init finds the
 * controls by name, wires the buttons and the slider filter, and shows the starting state. From
 * there the panel moves between idle, recording and playing through EnterIdle, EnterRecording and
 * EnterPlaying, which set the buttons and start or stop the four timers that poll the audio
 * engines. Files above kLoadOnThreadAbove open on a thread whose result comes back as
 * EventLoadAudioFileFinsh, and a non-null m_loader means that load is pending. Device changes,
 * sleep and session end stop all activity; session end also closes the card session and
 * disconnects the card link.
 */
#include "ui/pages/EventHandlerRecord.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSaveFile>
#include <QThread>
#include <algorithm>

#include "core/base/Events.h"
#include "core/base/Log.h"
#include "core/base/Settings.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/CTipWnd.h"
#include "ui/controls/NvProgressEX.h"
#include "ui/controls/NvSlider.h"

namespace k9 {

namespace {

// Translates text under the "record" context.
QString Tr(const char* text) { return QCoreApplication::translate("record", text); }

// Copies `from` to `to` through a temporary file beside `to`, so a failed copy leaves any file
// already at `to` as it was.
bool CopyReplacing(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    // Reads 1 MiB at a time until read returns empty, which happens both at end of file and on a
    // read error. The error check after the loop tells the two apart, and only commit() replaces
    // the file at `to`.
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

}  // namespace

// Each timer is connected to OnTimer with its own id, which is what lets TimerOf, StartTimer and
// KillTimer work by id alone.
CEventHandlerRecord::CEventHandlerRecord(QObject* parent) : QObject(parent) {
    NotifyCenter& nc = NotifyCenter::Instance();
    nc.Subscribe<EventPlaybackMsg>(this, [this](const EventPlaybackMsg& e) { OnPlaybackEnded(e); });
    nc.Subscribe<EventDeviceChanged>(this, [this](const EventDeviceChanged& e) { OnDeviceChanged(e); });
    nc.Subscribe<EventLoadAudioFileFinsh>(this,
                                          [this](const EventLoadAudioFileFinsh& e) { OnLoadFinished(e); });
    const std::pair<QTimer*, int> timers[] = {{&m_timerRecordTime, kTimerRecordTime},
                                              {&m_timerPlayTime, kTimerPlayTime},
                                              {&m_timerRecordLevel, kTimerRecordLevel},
                                              {&m_timerPlayLevel, kTimerPlayLevel}};
    // The init-capture copies id, because C++17 lambdas cannot capture a structured binding.
    for (auto [timer, id] : timers) connect(timer, &QTimer::timeout, this, [this, id = id] { OnTimer(id); });
}

CEventHandlerRecord::~CEventHandlerRecord() {
    // Waits for the loading thread before releasing the session, since that thread calls into the
    // session.
    FinishLoader();
    m_session.Release();
}

// When a required control is missing, Init returns without setting m_initialised, so Uninit and
// the playback and device handlers do nothing.
void CEventHandlerRecord::Init(QWidget* mainWindow, Links links) {
    m_main = mainWindow;
    m_links = std::move(links);
    // The session gets its engine factory before any capture or playback is opened.
    m_session.SetEngineFactory(m_links.engines);
    m_tempPath = m_links.dataFolder + QStringLiteral("/tmp_record.mp3");
    if (!FindControls()) {
        K9_FAIL("the recorder's controls are missing from the layout");
        return;
    }
    ConnectControls();
    ShowInitialState();
    if (m_loading) m_loading->hide();
    m_initialised = true;
}

bool CEventHandlerRecord::FindControls() {
    auto find = [this](const char* name) { return m_main->findChild<QWidget*>(QString::fromLatin1(name)); };
    m_btnRecord = qobject_cast<QAbstractButton*>(find("btn_record"));
    m_btnPlayback = qobject_cast<QAbstractButton*>(find("btn_record_playback"));
    m_btnSave = qobject_cast<QAbstractButton*>(find("btn_record_save"));
    m_txtRecordTime = qobject_cast<QLabel*>(find("txt_record_time"));
    m_txtPlayTime = qobject_cast<QLabel*>(find("txt_play_time"));
    m_slider = qobject_cast<ui::NvSlider*>(find("slider_play_progress"));
    m_meter = qobject_cast<ui::NvProgressEX*>(find("channel_volume"));
    m_loading = find("loading");
    m_overlay = find("record_display_wnd");
    // Only m_loading and m_overlay may be missing; every use of them checks for null.
    return m_btnRecord && m_btnPlayback && m_btnSave && m_txtRecordTime && m_txtPlayTime && m_slider &&
           m_meter;
}

void CEventHandlerRecord::ConnectControls() {
    connect(m_btnRecord, &QAbstractButton::clicked, this, [this] { OnRecord(); });
    connect(m_btnPlayback, &QAbstractButton::clicked, this, [this] { OnPlayback(); });
    connect(m_btnSave, &QAbstractButton::clicked, this, [this] { OnSave(); });
    connect(m_slider, &ui::NvSlider::EventSliderPos, this, [this](int pos) { OnSliderPos(pos); });
    m_slider->installEventFilter(this);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this] { OnQueryEndSession(); });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { OnQueryEndSession(); });
    }
}

void CEventHandlerRecord::ShowInitialState() {
    m_btnRecord->setEnabled(true);  // the layout starts every button disabled; each page enables its own
    m_btnPlayback->setEnabled(false);
    m_btnSave->setEnabled(false);
    if (QFile::exists(m_tempPath)) {
        // A recording of an earlier run is still there to play or save.
        m_btnPlayback->setEnabled(true);
        m_btnSave->setEnabled(true);
        // Uninit writes the time label's text back into the profile when the panel shuts down.
        const QString last = m_links.settings ? m_links.settings->ReadLastRecordTime() : QString();
        if (!last.isEmpty()) m_txtRecordTime->setText(last);
    }
    m_slider->setRange(0, 100);
    m_slider->setValue(0);
    m_slider->setEnabled(false);
    m_meter->SetRange(0, 100);
    m_meter->SetValue(0);
    m_meter->setEnabled(false);
    // A session that is already capturing or playing puts the display straight into the matching
    // state.
    if (m_session.IsCaptureRunning()) {
        EnterRecording();
    } else if (m_session.IsPlayerRunning()) {
        EnterPlaying();
    }
}

void CEventHandlerRecord::Uninit() {
    if (!m_initialised) return;
    if (m_links.settings && m_txtRecordTime) {
        m_links.settings->Profile().WriteString(QStringLiteral("Time"), QStringLiteral("LastRecordTime"),
                                                m_txtRecordTime->text());
    }
    for (int id : {kTimerRecordTime, kTimerPlayTime, kTimerRecordLevel, kTimerPlayLevel}) KillTimer(id);
    m_initialised = false;
}

// 3725 seconds gives "01:02:05".
QString CEventHandlerRecord::TimeText(unsigned s) {
    return QString::asprintf("%02u:%02u:%02u", s / 3600, s % 3600 / 60, s % 60);
}

// Unknown ids give nullptr, so StartTimer and KillTimer ignore them.
QTimer* CEventHandlerRecord::TimerOf(int id) {
    switch (id) {
        case kTimerRecordTime:
            return &m_timerRecordTime;
        case kTimerPlayTime:
            return &m_timerPlayTime;
        case kTimerRecordLevel:
            return &m_timerRecordLevel;
        case kTimerPlayLevel:
            return &m_timerPlayLevel;
        default:
            return nullptr;
    }
}

void CEventHandlerRecord::StartTimer(int id, int ms) {
    if (QTimer* t = TimerOf(id)) t->start(ms);
}

void CEventHandlerRecord::KillTimer(int id) {
    if (QTimer* t = TimerOf(id)) t->stop();
}

void CEventHandlerRecord::ShowTip(QWidget* anchor, const QString& text, int ms) {
    if (text.isEmpty()) return;
    // The tip sits at the top centre of the anchor; with no anchor it goes to (0, 0).
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(anchor->width() / 2, 0)) : QPoint();
    ui::CTipWnd::ShowTip(at.x(), at.y(), text, ms);
}

// --- display states ---------------------------------------------------------------------------

void CEventHandlerRecord::EnterIdle() {
    m_state = State::kIdle;
    // m_state changes even when the controls were never found; the widget updates need
    // FindControls to have succeeded, which the m_btnRecord check stands for.
    if (!m_btnRecord) return;
    for (int id : {kTimerRecordTime, kTimerPlayTime, kTimerRecordLevel, kTimerPlayLevel}) KillTimer(id);
    m_btnRecord->setChecked(false);
    m_btnPlayback->setChecked(false);
    m_txtPlayTime->setText(TimeText(0));
    m_slider->setValue(0);
    m_slider->setEnabled(false);
    // Play and save are re-enabled only when the temporary file exists; nothing here disables them
    // when it is missing.
    if (QFile::exists(m_tempPath)) {
        m_btnSave->setEnabled(true);
        m_btnPlayback->setEnabled(true);
    }
    m_meter->SetValue(0);
    m_meter->setEnabled(false);
}

void CEventHandlerRecord::EnterRecording() {
    m_state = State::kRecording;
    if (!m_btnRecord) return;
    m_btnRecord->setChecked(true);
    m_btnPlayback->setChecked(false);
    m_btnPlayback->setEnabled(false);
    m_slider->setEnabled(false);
    m_btnSave->setEnabled(false);
    m_txtPlayTime->setText(TimeText(0));
    m_txtRecordTime->setText(TimeText(0));
    m_meter->setEnabled(true);
    // Elapsed time is polled every 200 ms, levels every 20 ms.
    StartTimer(kTimerRecordTime, 200);
    StartTimer(kTimerRecordLevel, 20);
}

void CEventHandlerRecord::EnterPlaying() {
    m_state = State::kPlaying;
    if (!m_btnRecord) return;
    StartTimer(kTimerPlayTime, 200);
    StartTimer(kTimerPlayLevel, 20);
    m_btnRecord->setChecked(false);
    m_btnPlayback->setChecked(true);
    AudioMediaInfo info;
    if (m_session.Player() && m_session.Player()->GetMediaInfo(info)) {
        // 1 h 2 min 5 s gives 3725. The slider counts seconds, and its range is at least 1, so an
        // empty recording still gets a usable range.
        const unsigned total = info.hours * 3600 + info.minutes * 60 + info.seconds;
        m_txtRecordTime->setText(TimeText(total));
        m_slider->setRange(0, total == 0 ? 1 : int(total));
    }
    m_slider->setValue(0);
    m_slider->setEnabled(true);
    m_meter->setEnabled(true);
}

// --- buttons ----------------------------------------------------------------------------------

void CEventHandlerRecord::OnRecord() {
    if (m_state == State::kRecording) {
        // One last time poll runs before the capture is released, so the label shows the full
        // length.
        OnTimer(kTimerRecordTime);
        m_session.ReleaseCapture();
        EnterIdle();
        return;
    }
    if (m_loader) {  // a long recording is being opened for playback; it would be replaced under it
        EnterIdle();
        return;
    }
    // Any player is released before recording, because the capture rewrites m_tempPath.
    if (m_session.Player()) {
        const bool wasRunning = m_session.IsPlayerRunning();
        m_session.ReleasePlayer();
        if (wasRunning) {
            // Lets the sound server let go of the stream before the file is rewritten.
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < 300) {
                // User input is excluded, so no click can re-enter the handlers during the 300 ms
                // wait.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
                QThread::msleep(5);
            }
        }
    }
    if (!m_session.OpenCapture(QString::fromLatin1(kDeviceFilter), m_tempPath) ||
        !m_session.Capture()->Start()) {
        // The error comes from the capture engine when one exists, and from the session otherwise.
        const QString error = m_session.Capture() ? m_session.Capture()->LastError() : m_session.LastError();
        m_session.ReleaseCapture();
        EnterIdle();
        ShowTip(m_btnRecord, error, kFailTipMs);
        return;
    }
    EnterRecording();
}

// Any failure to start releases the player, returns to idle and shows the error under the playback
// button.
void CEventHandlerRecord::StartPlayer() {
    if (!m_session.Player() || !m_session.Player()->Start()) {
        const QString error = m_session.Player() ? m_session.Player()->LastError() : m_session.LastError();
        m_session.ReleasePlayer();
        EnterIdle();
        ShowTip(m_btnPlayback, error, kFailTipMs);
        return;
    }
    EnterPlaying();
}

void CEventHandlerRecord::OnPlayback() {
    if (m_loader) {  // already opening
        m_btnPlayback->setChecked(false);
        return;
    }
    // A click while playing stops playback; a click while recording only unchecks the button.
    if (m_state == State::kPlaying && m_session.IsPlayerRunning()) {
        m_session.ReleasePlayer();
        EnterIdle();
        return;
    }
    if (m_state == State::kRecording) {
        m_btnPlayback->setChecked(false);
        return;
    }
    if (!m_session.IsPlayerRunning()) {
        const QString filter = QString::fromLatin1(kDeviceFilter);
        // Large files open on a low-priority thread. The button stays unchecked and the overlay
        // covers the panel until OnLoadFinished. The thread reads the filter and path from the
        // session's pending fields.
        if (QFileInfo(m_tempPath).size() > kLoadOnThreadAbove) {
            m_btnPlayback->setChecked(false);
            if (m_loading) m_loading->show();
            if (m_overlay) {
                m_overlay->show();
                m_overlay->raise();
            }
            m_session.SetPending(filter, m_tempPath);
            AudioSession* session = &m_session;
            m_loader = QThread::create([session] {
                auto event = std::make_unique<EventLoadAudioFileFinsh>();
                event->result = session->PlayFile(session->PendingFilter(), session->PendingPath()) ? 1 : 0;
                NotifyCenter::Instance().FireAsync(std::move(event));
            });
            m_loader->start(QThread::LowPriority);
            return;
        }
        if (!m_session.PlayFile(filter, m_tempPath)) {
            EnterIdle();
            ShowTip(m_btnPlayback, m_session.LastError(), kFailTipMs);
            return;
        }
    }
    StartPlayer();
}

// Blocks until the thread ends, then deletes it and hides the overlays. Setting m_loader back to
// null marks that no load is pending.
void CEventHandlerRecord::FinishLoader() {
    if (!m_loader) return;
    m_loader->wait();
    delete m_loader;
    m_loader = nullptr;
    if (m_overlay) m_overlay->hide();
    if (m_loading) m_loading->hide();
}

void CEventHandlerRecord::OnLoadFinished(const EventLoadAudioFileFinsh& e) {
    if (!m_loader) return;  // given up (device loss, sleep, session end) before it finished
    FinishLoader();
    // The thread is joined even after Uninit; only the display update is skipped then.
    if (!m_initialised) return;
    if (!e.result) {
        EnterIdle();
        ShowTip(m_btnPlayback, m_session.LastError(), kFailTipMs);
        return;
    }
    StartPlayer();
}

void CEventHandlerRecord::OnSave() {
    if (m_session.IsCaptureRunning()) {
        ShowTip(m_btnSave, Tr("录音正在进行中，请先停止录音！"), kFailTipMs);
        return;
    }
    if (!QFile::exists(m_tempPath)) {
        ShowTip(m_btnSave, Tr("您尚未录音，请先进行录音！"), kFailTipMs);
        return;
    }
    QString path;
    if (m_chooseSavePath) {
        path = m_chooseSavePath(m_main);
    } else {
        path = QFileDialog::getSaveFileName(m_main, QString(), QString(), Tr("mp3文件(*.mp3)"));
    }
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty()) return;
    if (CopyReplacing(m_tempPath, path)) {
        K9_TRACE("recording saved to %s", qUtf8Printable(path));
        ShowTip(m_btnSave, Tr("录音保存成功！"), kSavedTipMs);
        // Save is disabled after a successful copy; EnterIdle enables it again while the temporary
        // file exists.
        m_btnSave->setEnabled(false);
    } else {
        K9_FAIL("cannot save the recording to %s", qUtf8Printable(path));
        ShowTip(m_btnSave, Tr("保存失败，请尝试保存到其他路径！"), kFailTipMs);
    }
}

// --- slider and timers ------------------------------------------------------------------------

void CEventHandlerRecord::OnSliderPos(int seconds) {
    // Negative positions show as 00:00:00.
    m_txtPlayTime->setText(TimeText(unsigned(std::max(0, seconds))));
}

// While the left button is held, the play-time timer stops so polling does not move the slider
// under the pointer. Release seeks and restarts the timer at 500 ms, and OnTimer sets it back to
// 200 ms on its next tick. Without a running player, the slider returns to 0.
void CEventHandlerRecord::OnSliderPushed(bool pushed) {
    if (pushed) {
        KillTimer(kTimerPlayTime);
        return;
    }
    if (m_session.IsPlayerRunning()) {
        m_session.SeekPlayer(unsigned(std::max(0, m_slider->value())));
        StartTimer(kTimerPlayTime, 500);
    } else {
        m_slider->setValue(0);
        m_txtPlayTime->setText(TimeText(0));
    }
}

// Only left-button presses and releases on the enabled slider are handled, and each event is still
// passed on so the slider reacts too.
bool CEventHandlerRecord::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (watched == m_slider && m_slider->isEnabled() && (press || release) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (press) {
            OnSliderPushed(true);
        } else {
            // The slider takes its last position first, then the recorder seeks to it.
            QMetaObject::invokeMethod(
                this, [this] { OnSliderPushed(false); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void CEventHandlerRecord::OnTimer(int id) {
    if (!m_btnRecord) return;
    int left = 0, right = 0;
    switch (id) {
        case kTimerRecordTime:
        case kTimerPlayTime: {
            IAudioEngine* engine = id == kTimerRecordTime ? m_session.Capture() : m_session.Player();
            AudioStatus status;
            AudioMediaInfo info;
            if (!engine || !engine->GetStatus(status) || !engine->GetMediaInfo(info) ||
                info.unitsPerSecond == 0) {
                return;
            }
            // Whole seconds are elapsed units divided by units per second: 96000 elapsed at 48000
            // units gives 2. Zero units per second returns early before this division.
            const auto s = unsigned(status.elapsed / info.unitsPerSecond);
            if (id == kTimerRecordTime) {
                m_txtRecordTime->setText(TimeText(s));
            } else {
                m_slider->setValue(int(s));
                m_txtPlayTime->setText(TimeText(s));
                if (m_timerPlayTime.interval() != 200) m_timerPlayTime.setInterval(200);
            }
            break;
        }
        case kTimerRecordLevel:
        case kTimerPlayLevel: {
            IAudioEngine* engine = id == kTimerRecordLevel ? m_session.Capture() : m_session.Player();
            // The meter shows the louder of the two channels.
            if (engine && engine->GetLevels(left, right)) m_meter->SetValue(std::max(left, right));
            break;
        }
        default:
            break;
    }
}

// --- events -----------------------------------------------------------------------------------

void CEventHandlerRecord::OnPlaybackEnded(const EventPlaybackMsg& e) {
    // Only the end of playback in this panel's own session returns it to idle.
    if (e.session != &m_session || e.code != IAudioEngine::kPlaybackEnded || !m_initialised) return;
    EnterIdle();
}

void CEventHandlerRecord::OnDeviceChanged(const EventDeviceChanged&) {
    if (!m_initialised) return;
    // While the card stays connected, recording and playback go on.
    if (m_links.isCardConnected && m_links.isCardConnected()) return;
    StopEverything();
}

void CEventHandlerRecord::StopEverything() {
    FinishLoader();  // the loading thread uses the player; it is bounded by the engine's timeouts
    m_session.ReleaseCapture();
    m_session.ReleasePlayer();
    EnterIdle();
}

void CEventHandlerRecord::CloseCardSession() {
    if (CWorkSpace* ws = m_links.workSpace) ws->EndSession();
}

void CEventHandlerRecord::OnPowerSuspend() {
    K9_TRACE("going to sleep: the recorder stops and the card session closes");
    // Clearing m_sessionEnded lets a later session end run its shutdown again.
    m_sessionEnded = false;
    StopEverything();
    CloseCardSession();
    NotifyCenter::Instance().FireAsync(std::make_unique<EventDeviceChanged>());
}

void CEventHandlerRecord::OnPowerResume() {
    K9_TRACE("resumed: reading the card again");
    EnterIdle();
    CWorkSpace* ws = m_links.workSpace;
    if (ws && !ws->ReadDeviceState()) K9_FAIL("the card did not answer after resume");
    // A read on the card worker raises the event itself once the card has answered.
    if (!ws || !ws->IsSessionRequestInFlight())
        NotifyCenter::Instance().FireAsync(std::make_unique<EventDeviceChanged>());
}

void CEventHandlerRecord::OnQueryEndSession() {
    // Both commitDataRequest and aboutToQuit call this function; the flag makes it run only once.
    if (m_sessionEnded) return;
    m_sessionEnded = true;
    FinishLoader();
    // The capture engine is stopped here, not released.
    if (m_session.Capture()) m_session.Capture()->Stop();
    m_session.ReleasePlayer();
    EnterIdle();
    CloseCardSession();
    if (!m_links.disconnectCard) return;
    CWorkSpace* ws = m_links.workSpace;
    if (ws && ws->IsSessionRequestInFlight()) {
        // The close is on the card worker: the link goes once it has been answered (at exit the
        // card stack runs it before it disconnects).
        connect(
            ws, &CWorkSpace::SessionClosed, this, [this] { m_links.disconnectCard(); },
            Qt::SingleShotConnection);
        return;
    }
    m_links.disconnectCard();
}

}  // namespace k9

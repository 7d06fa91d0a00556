#pragma once
// CEventHandlerRecord: the recorder strip of the main window ("container_record"). It records what
// the card delivers into one temporary MP3 (data folder + "/tmp_record.mp3"), plays it back with a
// seekable position slider, saves a copy through a file dialog, and shows the level meanwhile.
// One recording at a time: a new one replaces the temporary file.
//
// Display states: idle, recording, playing; each is applied as a whole. Timers (of the main window
// in the system's numbering): 1002 recording length (200 ms), 1008 recording level (20 ms), 1003
// playback position (200 ms; 500 ms after a seek), 1009 playback level (20 ms).
//
// Lifecycle: constructed with the main window (subscriptions: EventPlaybackMsg, EventDeviceChanged,
// EventLoadAudioFileFinsh); Init(mainWindow, links) once the layout exists; Uninit() when the window
// goes away (keeps "Time"/"LastRecordTime"). Power and session events come in through
// OnPowerSuspend/OnPowerResume (the main window wires logind's PrepareForSleep to them) and
// OnQueryEndSession (the application's commitDataRequest and aboutToQuit, wired by Init).
//
// UI thread only, except the loading thread for recordings above 20480000 bytes, which only opens
// the file in the session's player and raises EventLoadAudioFileFinsh (queued).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

#include "core/audio/AudioSession.h"

class QAbstractButton;
class QLabel;
class QThread;

namespace ui {
class NvSlider;
class NvProgressEX;
}  // namespace ui

namespace k9 {

class CSettings;
class CWorkSpace;
struct EventDeviceChanged;
struct EventLoadAudioFileFinsh;

class CEventHandlerRecord : public QObject {
    Q_OBJECT
  public:
    static constexpr int kTimerRecordTime = 1002;
    static constexpr int kTimerPlayTime = 1003;
    static constexpr int kTimerRecordLevel = 1008;
    static constexpr int kTimerPlayLevel = 1009;
    static constexpr qint64 kLoadOnThreadAbove = 20480000;  // bytes
    static constexpr int kFailTipMs = 3000;
    static constexpr int kSavedTipMs = 2000;
    static constexpr const char* kDeviceFilter = "K9";

    enum class State { kIdle, kRecording, kPlaying };

    // What the recorder needs from the program around it.
    struct Links {
        CWorkSpace* workSpace = nullptr;  // not owned; null = no card link
        CSettings* settings = nullptr;    // not owned
        QString dataFolder;
        std::function<bool()> isCardConnected;  // the device manager's IsConnected
        std::function<void()> disconnectCard;   // session end: drop the card's link
        AudioEngineFactory engines;             // empty: the process default
    };

    explicit CEventHandlerRecord(QObject* parent = nullptr);
    ~CEventHandlerRecord() override;

    void Init(QWidget* mainWindow, Links links);
    void Uninit();

    // Clicks of "btn_record", "btn_record_playback" and "btn_record_save".
    void OnRecord();
    void OnPlayback();
    void OnSave();
    // The position slider: the user moved it / pressed or released it.
    void OnSliderPos(int seconds);
    void OnSliderPushed(bool pushed);
    void OnTimer(int id);

    // Before sleep: stop both engines, idle, close the card session. After resume: idle, read the
    // card's state again. Both raise EventDeviceChanged.
    void OnPowerSuspend();
    void OnPowerResume();
    // The desktop session ends (or the program quits): stop, idle, close the session, disconnect.
    void OnQueryEndSession();

    State DisplayState() const { return m_state; }
    AudioSession& Session() { return m_session; }
    QString TempPath() const { return m_tempPath; }
    bool IsLoading() const { return m_loader != nullptr; }
    // Replaces the save-file dialog (tests); returns the chosen path or an empty string.
    void SetSavePathChooser(std::function<QString(QWidget*)> chooser) {
        m_chooseSavePath = std::move(chooser);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The parts of Init: the layout's controls (false when one is missing), their signals, and
    // what they show before anything was done on this page.
    bool FindControls();
    void ConnectControls();
    void ShowInitialState();
    void EnterIdle();
    void EnterRecording();
    void EnterPlaying();
    void StartPlayer();
    void OnPlaybackEnded(const EventPlaybackMsg& e);
    void OnDeviceChanged(const EventDeviceChanged& e);
    void OnLoadFinished(const EventLoadAudioFileFinsh& e);
    void StopEverything();
    // Waits for the loading thread (if any) and takes the busy image and overlay away.
    void FinishLoader();
    void CloseCardSession();
    void ShowTip(QWidget* anchor, const QString& text, int ms);
    void StartTimer(int id, int ms);
    void KillTimer(int id);
    QTimer* TimerOf(int id);
    static QString TimeText(unsigned seconds);

    QPointer<QWidget> m_main;
    bool m_initialised = false;
    AudioSession m_session;
    Links m_links;
    QString m_tempPath;
    QPointer<QAbstractButton> m_btnRecord, m_btnPlayback, m_btnSave;
    QPointer<QLabel> m_txtRecordTime, m_txtPlayTime;
    QPointer<ui::NvSlider> m_slider;
    QPointer<ui::NvProgressEX> m_meter;
    QPointer<QWidget> m_loading, m_overlay;
    State m_state = State::kIdle;
    bool m_sessionEnded = false;
    QTimer m_timerRecordTime, m_timerPlayTime, m_timerRecordLevel, m_timerPlayLevel;
    QThread* m_loader = nullptr;
    std::function<QString(QWidget*)> m_chooseSavePath;
};

}  // namespace k9

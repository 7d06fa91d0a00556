#pragma once
// CEventHandlerSound: the sound pads of the main window ("tab_sound") and their player strip
// ("container_sound"). Pages: 0 "收藏夹" (favourites, each pad captioned with its hotkey), 1 "本地"
// (the 18 built-in clips, the user's MP3 files and the "+" pad), 2 "已下载" (downloaded cloud
// sounds), 3 and up one page per cloud category (built when the cloud list has arrived).
//
// Every pad carries its id, from which the item is found again:
//   14000 + i favourite i (also the id of its global hotkey) · 15000 + i built-in clip i (i ≤ 17)
//   15018 + j local file j · 17000 + i downloaded sound i · 18000 + 1000·k + i cloud category k
//   99999 the "+" pad of the local page.
// A click plays the pad through the card's playback device (the output whose name holds "K9", else
// the default one); a right click opens the pad's menu (favourites, hotkeys, local entries, and
// "载入设备" ▸ 自定义1–3, which loads the sound into one of the card's three sound slots).
//
// The sound pad store (MoodConfig) holds every list and saves each change at once; the program's
// hotkey registry registers the favourites' hotkeys next to the effects' while the hotkey switch is
// on. A favourite's hotkey plays it only while the card is connected.
//
// Timers (in the system's numbering): 1004 playback progress (200 ms), 1006 retry of the cloud list.
// Dialogs (hotkey, name, file) go through replaceable functions so tests can answer them.
// UI thread only; the store, the registry, the workspace and the settings must outlive Uninit().

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/audio/AudioSession.h"
#include "core/sound/SoundItem.h"

class QAbstractButton;
class QLabel;
class QMenu;
class QScrollArea;
class QTabWidget;
class QWidget;

namespace ui {
class SProgress;
}

namespace k9 {

class CCloudSoundFileDownloader;
class CCloudSoundListDownloader;
class CHotkeyRegistry;
class CNvAudioProtocol;
class CSettings;
class CWorkSpace;
class MoodConfig;
struct EventCloudSoundFileReady;
struct EventDeviceChanged;
struct EventThreadCloudSoundFinishEvent;
struct EventDoSendData;
struct EventVolumeChange;

class CEventHandlerSound : public QObject {
    Q_OBJECT
  public:
    // Pad ids.
    static constexpr int kFavouriteFirst = 14000;
    static constexpr int kFavouriteLast = 14998;
    static constexpr int kBuiltinFirst = 15000;
    static constexpr int kLocalFirst = 15018;
    static constexpr int kLocalLast = 15998;
    static constexpr int kDownloadFirst = 17000;
    static constexpr int kDownloadLast = 17998;
    static constexpr int kCloudFirst = 18000;
    static constexpr int kCloudLast = 28000;  // clicks up to here count as cloud pads
    static constexpr int kCloudPerCategory = 1000;
    static constexpr int kMaxCloudPages = 7;
    static constexpr int kFirstCloudTab = 3;
    static constexpr int kAddButton = 99999;
    // Timers.
    static constexpr int kTimerProgress = 1004;
    static constexpr int kTimerCloudRetry = 1006;
    // Menu commands.
    enum Command : int {
        kCmdSlot1 = 110,
        kCmdSlot3 = 112,
        kCmdAddFavourite = 1000,
        kCmdRemoveFavourite = 1001,
        kCmdSetHotkey = 1002,
        kCmdDeleteHotkey = 1003,
        kCmdEditHotkey = 1004,
        kCmdDeleteLocal = 1005,
        kCmdRename = 1007,
    };
    // What a cloud download does once the file is there.
    enum class CloudFollowUp : int { kPlay = 0, kAddFavourite = 1, kSendToCard = 2 };

    static constexpr int kTipMs = 2000;
    static constexpr int kPadsPerRow = 4;
    static constexpr int kTipAboveChars = 6;  // names longer than this get a tooltip
    static constexpr const char* kDeviceFilter = "K9";
    // The first eight favourites seeded at the first start get the keypad keys 1–8.
    static constexpr uint32_t kFirstSeedHotkey = 0x61;
    static constexpr int kSeededHotkeys = 8;

    // What the page needs from the program around it.
    struct Links {
        CWorkSpace* workSpace = nullptr;        // not owned; null = no card link
        CSettings* settings = nullptr;          // not owned; the remembered tab
        MoodConfig* mood = nullptr;             // not owned; required
        CHotkeyRegistry* hotkeys = nullptr;     // not owned; null = no global hotkeys
        CNvAudioProtocol* protocol = nullptr;   // not owned; reaches the card for loading sounds
        std::function<bool()> isCardConnected;  // the device manager's IsConnected
        AudioEngineFactory engines;             // empty: the process default
        // Opens the volume popup over the volume button (the main window's SoundVolumePopup).
        std::function<void(QWidget* anchor, int volume)> showVolumePopup;
        QString dataFolder;       // cloud sounds are kept in its "CloudSound" folder
        bool fetchCloud = false;  // fetch the cloud list at Init (the service address is set)
    };

    using HotkeyDialog = std::function<bool(QWidget* parent, uint32_t current, uint32_t* value)>;
    using NameDialog = std::function<bool(QWidget* parent, const QString& proposed, QString* name)>;
    using FileChooser = std::function<QString(QWidget* parent)>;
    // Shows the loading dialog modally for (source, slot, volume, source-is-resource).
    using SendDialog =
        std::function<void(QWidget* parent, const QString& source, int slot, int volume, bool isResource)>;

    explicit CEventHandlerSound(QObject* parent = nullptr);
    ~CEventHandlerSound() override;

    void Init(QWidget* mainWindow, Links links);
    void Uninit();

    // Starts a new cloud list download (a running one is dropped); false when none started.
    bool StartCloudListDownload();
    // Downloads cloud pad `buttonId`'s sound, then does `followUp` with it. Only for a cloud item
    // that is not being downloaded.
    void DownloadCloudSound(const SoundItem& item, int buttonId, CloudFollowUp followUp);
    bool CloudListRunning() const { return m_listDownloader != nullptr; }
    size_t CloudFileDownloads() const { return m_fileDownloaders.size(); }

    // A pad was clicked (ids 14000–28000 play; 99999 adds a local file).
    void OnSoundClicked(int id);
    // Plays pad `id` (favourite, built-in, local or downloaded); false when it could not.
    bool PlayItem(int id);
    void StopPlayback();
    void OnTimer(int id);
    // A global hotkey was pressed; true when the id is a favourite's.
    bool OnHotkey(int id);

    // The pad menu: records `id` as the menu target and builds the menu (null: none for this id).
    std::unique_ptr<QMenu> CreateMenu(int id);
    void ShowMenu(int id, const QPoint& globalPos);
    // A menu command on the menu target.
    void OnCommand(int command);
    // The "+" pad: a file dialog, then the name dialog.
    void AddLocalFile();

    // Page builders.
    void BuildFavouritesPage();
    void BuildLocalPage();
    void BuildDownloadPage();
    // The cloud categories of the store as tab pages 3 and up (at most 7).
    void BuildCloudPages();
    // The cloud list arrived (ok) or failed: build the pages, or offer the retry link.
    void OnCloudListFinished(bool ok);

    // The volume popup over "btn_volume".
    void ShowVolumePopup();

    // The item of pad `id`, or false when the id names none.
    bool ItemOfId(int id, SoundItem* item) const;
    int PlayingId() const { return m_playingId; }
    int MenuTarget() const { return m_menuTarget; }
    int LastMenuRequest() const { return m_lastMenuRequest; }
    const SoundItem& PlayingItem() const { return m_playingItem; }
    AudioSession& Session() { return m_session; }
    bool Initialised() const { return m_initialised; }

    void SetHotkeyDialog(HotkeyDialog dialog) { m_hotkeyDialog = std::move(dialog); }
    void SetNameDialog(NameDialog dialog) { m_nameDialog = std::move(dialog); }
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    void SetSendDialog(SendDialog dialog) { m_sendDialog = std::move(dialog); }

    // The text a pad shows for `item` (built-in clips in the program's language).
    static QString ShownName(const SoundItem& item);

  private:
    // One page of pads: every child of the scroll view is replaced.
    void BuildButtonPage(QScrollArea* view, int firstId, const std::vector<SoundItem>& items);
    QAbstractButton* MakePad(QWidget* parent, int id, const QString& text, const QString& tip,
                             const char* cls);
    QScrollArea* View(const char* name) const;
    QWidget* Pad(int id) const;
    bool OpenAndStart(const SoundItem& item);
    void StartProgress();
    void OnPlaybackMsg(const EventPlaybackMsg& e);
    void OnVolumeChange(const EventVolumeChange& e);
    void OnDoSendData(const EventDoSendData& e);
    void OnDeviceChanged(const EventDeviceChanged& e);
    void OnTabChanged(int index);
    void OnCloudRetry();
    void SubscribeCloud();
    void StopCloudWorkers(bool files);
    void OnCloudSoundFinish(const EventThreadCloudSoundFinishEvent& e);
    void OnCloudSoundReady(const EventCloudSoundFileReady& e);
    void ShowTip(int id, const QString& text);
    // Hands the favourites' hotkeys to the registry (released and taken again while the switch is on).
    void SyncFavouriteHotkeys();
    void AddToFavourites(int id);
    void AskFavouriteHotkey(int id);
    void DeleteFavouriteHotkey(int id);
    void DeleteLocal(int id);
    void RenameLocal(int id);
    void LoadIntoCard(int slot);
    bool AskHotkey(uint32_t current, uint32_t* value);
    bool AskName(const QString& proposed, QString* name);
    int RememberedTab() const;

    QPointer<QWidget> m_main;
    bool m_initialised = false;
    AudioSession m_session;
    AudioMediaInfo m_media;
    int m_playingId = 0;
    int m_menuTarget = 0;
    QPointer<QAbstractButton> m_hotkeySwitch;
    QPointer<ui::SProgress> m_progress;
    QPointer<QLabel> m_time;
    QPointer<QAbstractButton> m_volumeButton;
    QPointer<QTabWidget> m_tabs;
    int m_slot = 1;
    int m_lastMenuRequest = 0;
    SoundItem m_playingItem;
    Links m_links;
    std::unique_ptr<CCloudSoundListDownloader> m_listDownloader;
    std::vector<std::unique_ptr<CCloudSoundFileDownloader>> m_fileDownloaders;
    QTimer m_timerProgress, m_timerCloudRetry;
    HotkeyDialog m_hotkeyDialog;
    NameDialog m_nameDialog;
    FileChooser m_fileChooser;
    SendDialog m_sendDialog;
};

}  // namespace k9

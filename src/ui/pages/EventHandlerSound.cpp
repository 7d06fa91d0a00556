/*
 * Runs the sound pads: it builds the pages, maps each pad id back to a store item, plays it
 * through one AudioSession and drives the progress strip from a 200 ms timer. Init wires the
 * notifications, the hotkey handler, the tab memory and the strip's buttons, then may start the
 * cloud list download. Clicks, hotkeys and menu commands all go through ItemOfId to find their
 * item, then through PlayItem or OpenAndStart. StartProgress and StopPlayback share m_media with
 * OnTimer, where a non-zero totalLength means a stream is in progress. Uninit undoes the
 * subscriptions and stops the workers and timers; the destructor calls it before releasing the
 * session.
 */
#include "ui/pages/EventHandlerSound.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>
#include <cstdint>

#include "core/base/Events.h"
#include "core/base/Log.h"
#include "core/base/Settings.h"
#include "core/cloud/CloudSoundFileDownloader.h"
#include "core/cloud/CloudSoundListDownloader.h"
#include "core/hotkey/HotkeyRegistry.h"
#include "core/sound/BuiltinSounds.h"
#include "core/sound/LibmadDecoder.h"
#include "core/sound/MoodConfig.h"
#include "core/sound/SoundEvents.h"
#include "core/sound/SoundLoadFlag.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/CTipWnd.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/SProgress.h"
#include "ui/pages/SaveSoundToDeviceProgressDlg.h"

namespace k9 {

namespace {

// The profile section and key under which the last chosen tab of the pads is kept.
const QString kTabSection = QStringLiteral("nCurSelTabIndex");
const QString kTabKey = QStringLiteral("tabSound");

// Translations use the context "k9::CEventHandlerSound", so the catalogue entries must be filed
// under that name.
QString Tr(const char* text) { return QCoreApplication::translate("k9::CEventHandlerSound", text); }

// Zero-padded h:m:s, e.g. (1, 2, 3) gives "01:02:03".
QString TimeText(unsigned h, unsigned m, unsigned s) { return QString::asprintf("%02u:%02u:%02u", h, m, s); }

}  // namespace

CEventHandlerSound::CEventHandlerSound(QObject* parent) : QObject(parent) {
    // Both timers go through OnTimer with their numbers, so OnTimer is the one place that tells
    // them apart.
    connect(&m_timerProgress, &QTimer::timeout, this, [this] { OnTimer(kTimerProgress); });
    connect(&m_timerCloudRetry, &QTimer::timeout, this, [this] { OnTimer(kTimerCloudRetry); });
}

CEventHandlerSound::~CEventHandlerSound() {
    // Uninit does nothing when Init failed or Uninit already ran, so calling it here is harmless
    // in either case.
    Uninit();
    m_session.Release();
}

void CEventHandlerSound::Init(QWidget* mainWindow, Links links) {
    m_main = mainWindow;
    m_links = std::move(links);
    // Without a window or a store the handler stays uninitialised, so a later Uninit does nothing.
    if (!m_main || !m_links.mood) {
        K9_FAIL("the sound pads have no window or no store");
        return;
    }
    // The factory is set before anything can open a player, so every stream uses the engines from
    // the links.
    m_session.SetEngineFactory(m_links.engines);

    NotifyCenter& nc = NotifyCenter::Instance();
    // Every subscription is keyed on this object, so Unsubscribe(this) in Uninit removes all of
    // them at once.
    nc.Subscribe<EventPlaybackMsg>(this, [this](const EventPlaybackMsg& e) { OnPlaybackMsg(e); });
    nc.Subscribe<EventVolumeChange>(this, [this](const EventVolumeChange& e) { OnVolumeChange(e); });
    nc.Subscribe<EventDoSendData>(this, [this](const EventDoSendData& e) { OnDoSendData(e); });
    nc.Subscribe<EventDeviceChanged>(this, [this](const EventDeviceChanged& e) { OnDeviceChanged(e); });
    SubscribeCloud();
    if (m_links.hotkeys) m_links.hotkeys->AddHandler(this, [this](int id) { return OnHotkey(id); });

    m_tabs = m_main->findChild<QTabWidget*>(QStringLiteral("tab_sound"));
    if (m_tabs) {
        const int remembered = RememberedTab();
        // Cloud tabs (index 3 and up) only exist once the cloud list has arrived, so only a
        // remembered local tab is restored. The signal is connected afterwards, so restoring the
        // tab does not write it back.
        if (remembered >= 0 && remembered < kFirstCloudTab && remembered < m_tabs->count())
            m_tabs->setCurrentIndex(remembered);
        connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    }

    BuildLocalPage();
    BuildDownloadPage();
    BuildFavouritesPage();

    if (QWidget* strip = m_main->findChild<QWidget*>(QStringLiteral("container_sound"))) {
        m_time = strip->findChild<QLabel*>(QStringLiteral("txt_sound_play_time"));
        m_progress = strip->findChild<ui::SProgress*>(QStringLiteral("progress_sound_play"));
        m_hotkeySwitch = strip->findChild<QAbstractButton*>(QStringLiteral("chk_hotkey_switch"));
    }
    // The volume button is looked up in the whole window, not in the player strip.
    m_volumeButton = m_main->findChild<QAbstractButton*>(QStringLiteral("btn_volume"));
    if (m_progress) {
        // A placeholder range; StartProgress sets the real one from the stream's length.
        m_progress->SetRange(0, 100);
        m_progress->SetValue(0);
    }
    if (auto* stop = m_main->findChild<QAbstractButton*>(QStringLiteral("btn_sound_stop"))) {
        stop->setEnabled(true);
        connect(stop, &QAbstractButton::clicked, this, [this] { StopPlayback(); });
    }
    if (m_volumeButton) {
        m_volumeButton->setEnabled(true);
        connect(m_volumeButton, &QAbstractButton::clicked, this, [this] { ShowVolumePopup(); });
    }
    if (m_hotkeySwitch) {
        // The switch itself belongs to the hotkey registry (CHotkeySwitch); the store keeps the same
        // value so that its next save writes what the registry wrote.
        connect(m_hotkeySwitch, &QAbstractButton::clicked, this, [this] {
            if (m_links.hotkeys) m_links.mood->SetHotkeysEnabled(m_links.hotkeys->HotkeysEnabled());
        });
    }
    if (auto* retry = m_main->findChild<QAbstractButton*>(QStringLiteral("btn_cloud_sound_retry"))) {
        retry->setEnabled(true);
        connect(retry, &QAbstractButton::clicked, this, [this] { OnCloudRetry(); });
    }

    // Runs after the pages are built, so the registry gets the favourites' hotkeys as the store
    // holds them at start-up.
    SyncFavouriteHotkeys();

    // The busy animation is shown only when a download really started.
    if (StartCloudListDownload()) {
        if (QWidget* busy = m_main->findChild<QWidget*>(QStringLiteral("ani_fetch_cloud_sound")))
            busy->show();
    }
    // Set last, so Uninit only undoes a complete Init.
    m_initialised = true;
}

void CEventHandlerSound::Uninit() {
    if (!m_initialised) return;
    m_initialised = false;
    NotifyCenter::Instance().Unsubscribe(this);
    // true also stops the running file downloads, not only the list download.
    StopCloudWorkers(true);
    if (m_links.hotkeys) m_links.hotkeys->RemoveHandlers(this);
    m_timerProgress.stop();
    m_timerCloudRetry.stop();
}

int CEventHandlerSound::RememberedTab() const {
    // Without settings, or with no stored value, the first tab (0) is used.
    return m_links.settings ? m_links.settings->Profile().GetInt(kTabSection, kTabKey, 0) : 0;
}

void CEventHandlerSound::OnTabChanged(int index) {
    // QTabWidget reports -1 when it has no current tab; that is not stored.
    if (!m_links.settings || index < 0) return;
    if (!m_links.settings->Profile().WriteInt(kTabSection, kTabKey, index))
        K9_FAIL("cannot remember the sound pad tab");
}

QString CEventHandlerSound::ShownName(const SoundItem& item) {
    if (item.kind == SoundKind::Builtin)
        return QCoreApplication::translate("sound", item.Name().toUtf8().constData());
    return item.Name();
}

// --- items ------------------------------------------------------------------------------------

bool CEventHandlerSound::ItemOfId(int id, SoundItem* item) const {
    const MoodConfig* mood = m_links.mood;
    if (!mood) return false;
    // Copies the item into *item only when the index is inside the list; otherwise *item is left
    // untouched.
    auto pick = [item](const std::vector<SoundItem>& list, int index) {
        if (index < 0 || index >= int(list.size())) return false;
        *item = list[size_t(index)];
        return true;
    };
    if (id >= kFavouriteFirst && id <= kFavouriteLast) return pick(mood->Favourites(), id - kFavouriteFirst);
    // Built-in clips are made from their index, not read from the store, for ids 15000 to 15017.
    if (id >= kBuiltinFirst && id < kLocalFirst) {
        *item = BuiltinSoundItem(id - kBuiltinFirst);
        return true;
    }
    if (id >= kLocalFirst && id <= kLocalLast) return pick(mood->LocalList(), id - kLocalFirst);
    if (id >= kDownloadFirst && id <= kDownloadLast) return pick(mood->Downloaded(), id - kDownloadFirst);
    if (id >= kCloudFirst && id < kCloudLast) {
        // Example: 20005 gives category (20005 - 18000) / 1000 = 2 and, since 18000 is a multiple
        // of 1000, index 20005 % 1000 = 5.
        const int category = (id - kCloudFirst) / kCloudPerCategory;
        return pick(mood->CloudCategory(category), id % kCloudPerCategory);
    }
    return false;
}

// --- playback ---------------------------------------------------------------------------------

void CEventHandlerSound::OnSoundClicked(int id) {
    if (id == kAddButton) {
        AddLocalFile();
        return;
    }
    // Favourite, built-in, local and downloaded ids (14000 to 17999) play directly.
    if (id >= kFavouriteFirst && id < kCloudFirst) {
        PlayItem(id);
        return;
    }
    if (id < kCloudFirst || id > kCloudLast) return;
    // Set before the lookup, so it holds the clicked id even when the item cannot be found.
    m_playingId = id;
    SoundItem item;
    if (!ItemOfId(id, &item)) return;
    // A cloud sound already downloaded, with its file still on disk, plays from that copy instead
    // of being fetched again.
    if (const auto copy = m_links.mood->FindDownloaded(item.cloudId);
        copy && QFileInfo::exists(copy->Path())) {
        if (OpenAndStart(*copy)) {
            StartProgress();
        } else {
            ShowTip(id, Tr("播放失败"));
            StopPlayback();
        }
        return;
    }
    if (item.downloadState == 1) return;  // already on its way
    // Downloads the sound; once the file is there, kPlay plays it.
    DownloadCloudSound(item, id, CloudFollowUp::kPlay);
}

bool CEventHandlerSound::PlayItem(int id) {
    m_playingId = id;
    // Ids 16000 to 16999 name no list, so they show the failure tip and stop whatever was playing.
    if (id >= 16000 && id < kDownloadFirst) {
        ShowTip(id, Tr("播放失败"));
        StopPlayback();
        return false;
    }
    SoundItem item;
    if (!ItemOfId(id, &item)) return false;  // beyond its list: nothing to play
    m_playingItem = item;
    if (!OpenAndStart(item)) {
        ShowTip(id, Tr("播放失败"));
        StopPlayback();
        return false;
    }
    StartProgress();
    return true;
}

bool CEventHandlerSound::OpenAndStart(const SoundItem& item) {
    // The session opens the output whose name contains this filter, or the default output when
    // none does.
    const QString filter = QString::fromLatin1(kDeviceFilter);
    bool opened = false;
    if (item.kind == SoundKind::Builtin) {
        const QString resource = CLibmadDecoder::FindBuiltinResource(item.Path());
        if (resource.isEmpty()) {
            K9_FAIL("no built-in clip %s", qUtf8Printable(item.Path()));
            AppMessageBox(m_main, Tr("播放失败，未找到资源！"));
            return false;
        }
        // A built-in clip is played from the found resource; a local file is played from its path.
        // Any other kind leaves opened false and fails.
        opened = m_session.PlayResource(resource, filter);
    } else if (item.kind == SoundKind::LocalFile) {
        opened = m_session.PlayFile(filter, item.Path());
    }
    if (!opened || !m_session.Player()) {
        K9_TRACE("cannot open sound %s: %s", qUtf8Printable(item.Path()),
                 qUtf8Printable(m_session.LastError()));
        return false;
    }
    // The store's volume is applied to both channels before Start, so the first samples play at
    // the saved level.
    const int volume = m_links.mood->Volume();
    m_session.Player()->SetVolume(volume, volume);
    if (!m_session.Player()->Start()) {
        K9_TRACE("cannot start sound %s: %s", qUtf8Printable(item.Path()),
                 qUtf8Printable(m_session.Player()->LastError()));
        // Releasing the player after a failed Start makes Player() null, so the timer and the
        // volume handler skip it.
        m_session.ReleasePlayer();
        return false;
    }
    return true;
}

void CEventHandlerSound::StartProgress() {
    m_timerProgress.start(200);
    if (m_time) m_time->setText(TimeText(0, 0, 0));
    // Cleared first, so a player that reports nothing leaves zeros rather than the previous
    // sound's data.
    m_media = {};
    if (m_session.Player()) m_session.Player()->GetMediaInfo(m_media);
    // A stream with no known length gets 1, so OnTimer still treats it as running. Example:
    // totalLength 0 gives the range 0 to 1.
    if (m_media.totalLength == 0) m_media.totalLength = 1;
    if (m_progress) {
        // The bar takes int, so very long lengths are capped at INT32_MAX.
        m_progress->SetRange(0, int(std::min<unsigned long long>(m_media.totalLength, INT32_MAX)));
        m_progress->SetValue(0);
    }
}

void CEventHandlerSound::StopPlayback() {
    if (m_session.Player()) m_session.Player()->Stop();
    m_timerProgress.stop();
    // A zero length makes the next OnTimer treat the sound as finished, but the timer is stopped
    // here too.
    m_media.totalLength = 0;
    if (m_progress) m_progress->SetValue(0);
    if (m_time) m_time->setText(TimeText(0, 0, 0));
}

void CEventHandlerSound::OnTimer(int id) {
    if (id == kTimerCloudRetry) {
        // The retry timer fires once: it is stopped before the list download is tried again.
        m_timerCloudRetry.stop();
        if (!StartCloudListDownload()) return;
        if (QWidget* retry =
                m_main ? m_main->findChild<QWidget*>(QStringLiteral("btn_cloud_sound_retry")) : nullptr)
            retry->hide();
        if (QWidget* busy =
                m_main ? m_main->findChild<QWidget*>(QStringLiteral("ani_fetch_cloud_sound")) : nullptr)
            busy->show();
        return;
    }
    if (id != kTimerProgress || !m_progress) return;
    if (m_media.totalLength != 0) {
        AudioStatus status;
        IAudioEngine* player = m_session.Player();
        // A position of 0 is taken as no position yet; the time text is skipped when hours are 500
        // or more.
        if (player && player->GetStatus(status) && status.position != 0) {
            m_progress->SetValue(int(std::min<unsigned long long>(status.position, INT32_MAX)));
            if (status.hours < 500 && m_time)
                m_time->setText(TimeText(status.hours, status.minutes, status.seconds));
        } else if (!m_session.IsPlayerRunning()) {
            // Position 0 once the stream has started means it has been played out.
            m_media.totalLength = 0;
        }
    }
    // The end is shown over two ticks: first the bar is filled and the full length shown (00:00:01
    // when the stream has no seconds), then on the next tick the bar goes back to 0 and the timer
    // stops.
    if (m_media.totalLength != 0) return;
    if (m_progress->Value() < m_progress->Max()) {
        m_progress->SetValue(m_progress->Max());
        if (m_time) {
            m_time->setText(m_media.totalSeconds == 0
                                ? TimeText(0, 0, 1)
                                : TimeText(m_media.hours, m_media.minutes, m_media.seconds));
        }
    } else {
        m_progress->SetValue(0);
        m_timerProgress.stop();
        if (m_time) m_time->setText(TimeText(0, 0, 0));
    }
}

void CEventHandlerSound::ShowTip(int id, const QString& text) {
    ui::CTipWnd::ShowTipAtControl(m_main, id, text, kTipMs);
}

// --- events and hotkeys -----------------------------------------------------------------------

void CEventHandlerSound::OnPlaybackMsg(const EventPlaybackMsg& e) {
    // The progress timer notices the end by itself; nothing else follows it here.
    if (e.session == &m_session && e.code == IAudioEngine::kPlaybackEnded) K9_TRACE("sound pad played out");
}

void CEventHandlerSound::OnVolumeChange(const EventVolumeChange& e) {
    // The new volume goes to the current player if there is one and to the store, so the next
    // sound starts at it too.
    if (IAudioEngine* player = m_session.Player()) player->SetVolume(e.volume, e.volume);
    m_links.mood->SetVolume(e.volume);
}

void CEventHandlerSound::OnDoSendData(const EventDoSendData& e) {
    if (IsLoadingSounds()) return;  // one load at a time
    // A dialog set through SetSendDialog replaces the real loading dialog; both get the slot last
    // chosen from the menu (1 until one is chosen).
    if (m_sendDialog) {
        m_sendDialog(m_main, e.source, m_slot, m_links.mood->Volume(), e.isResource != 0);
        return;
    }
    CSaveSoundToDeviceProgressDlg dlg(e.source, m_slot, m_links.mood->Volume(), e.isResource != 0,
                                      m_links.protocol, m_main);
    dlg.exec();
}

void CEventHandlerSound::OnDeviceChanged(const EventDeviceChanged&) {
    // Only the display is reset here; the player itself is not touched.
    m_timerProgress.stop();
    m_media.totalLength = 0;
    if (m_progress) m_progress->SetValue(0);
    if (m_time) m_time->setText(TimeText(0, 0, 0));
}

bool CEventHandlerSound::OnHotkey(int id) {
    // Any favourite id counts as handled, even while the card is not connected and nothing plays.
    if (id < CHotkeyRegistry::kFavouriteIdBase || id > CHotkeyRegistry::kFavouriteIdLast) return false;
    if (m_links.isCardConnected && m_links.isCardConnected()) {
        K9_TRACE("sound pad hotkey %d", id);
        PlayItem(id);
    }
    return true;
}

void CEventHandlerSound::SyncFavouriteHotkeys() {
    CHotkeyRegistry* registry = m_links.hotkeys;
    if (!registry) return;
    std::vector<uint32_t> values;
    for (const SoundItem& f : m_links.mood->Favourites()) values.push_back(f.hotkey);
    // Nothing changes when the registry already holds the same keys in the same order.
    if (values == registry->FavouriteHotkeys()) return;
    const bool on = registry->HotkeysEnabled();
    // While the switch is on, the old keys are released before the list is replaced and the new
    // ones taken afterwards.
    if (on) registry->UnregisterAll();
    registry->SetFavouriteHotkeys(std::move(values));
    if (on) registry->RegisterAll();
}

void CEventHandlerSound::ShowVolumePopup() {
    // Without a popup callback the button does nothing.
    if (m_links.showVolumePopup) m_links.showVolumePopup(m_volumeButton, m_links.mood->Volume());
}

// --- cloud ------------------------------------------------------------------------------------

void CEventHandlerSound::OnCloudListFinished(bool ok) {
    if (!m_main) return;
    // The busy animation is hidden on both outcomes; only a failure brings back the retry link.
    if (QWidget* busy = m_main->findChild<QWidget*>(QStringLiteral("ani_fetch_cloud_sound"))) busy->hide();
    if (ok) {
        BuildCloudPages();
    } else if (QWidget* retry = m_main->findChild<QWidget*>(QStringLiteral("btn_cloud_sound_retry"))) {
        retry->show();
    }
}

// A 20 ms one-shot, so the retry runs from OnTimer after the click handler has returned.
void CEventHandlerSound::OnCloudRetry() { m_timerCloudRetry.start(20); }

}  // namespace k9

// The pad menu and its commands: favourites and their hotkeys, local entries, loading into the card,
// and the "+" pad that adds a local MP3 file.
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include "core/base/Log.h"
#include "core/hotkey/HotkeyRegistry.h"
#include "core/model/WorkSpace.h"
#include "core/sound/MoodConfig.h"
#include "core/sound/SoundEvents.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/SInputHotKeyDlg.h"
#include "ui/pages/DlgEditFileName.h"
#include "ui/pages/EventHandlerSound.h"

namespace k9 {

namespace {

constexpr const char* kContext = "k9::CEventHandlerSound";
QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }

// The menu becomes the action's parent. The command id is stored in the action's data for ShowMenu
// to read. A null before appends the action.
QAction* AddCommand(QMenu* menu, int id, const char* text, QAction* before = nullptr) {
    auto* a = new QAction(Tr(text), menu);
    a->setData(id);
    menu->insertAction(before, a);
    return a;
}

// Only the name and the path are compared; kind, hotkey and cloud id are ignored.
bool SameEntry(const SoundItem& a, const SoundItem& b) {
    return a.Name() == b.Name() && a.Path() == b.Path();
}

}  // namespace

// m_lastMenuRequest is recorded for every id, even when no menu is returned, and OnCloudSoundReady
// checks it before loading into the card. Ids outside [kFavouriteFirst, kCloudLast) clear
// m_menuTarget, so a later OnCommand does nothing.
std::unique_ptr<QMenu> CEventHandlerSound::CreateMenu(int id) {
    m_lastMenuRequest = id;
    if (id < kFavouriteFirst || id >= kCloudLast) {
        m_menuTarget = 0;
        return nullptr;
    }
    m_menuTarget = id;
    const bool favourite = id <= kFavouriteLast;
    const bool local = id >= kBuiltinFirst && id <= kLocalLast;
    // Both the downloaded page and every cloud page count as downloaded, so they get the same
    // commands.
    const bool downloaded = (id >= kDownloadFirst && id <= kDownloadLast) || id >= kCloudFirst;
    if (!favourite && !local && !downloaded) return nullptr;

    auto menu = std::make_unique<QMenu>(m_main);
    menu->setObjectName(QStringLiteral("menu_mood_hotkey"));
    // OnCommand turns these three actions into the slot numbers command - kCmdSlot1 + 1: the first
    // gives 1, the second gives 2.
    QMenu* load = menu->addMenu(Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "载入设备")));
    AddCommand(load, kCmdSlot1, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "自定义1"));
    AddCommand(load, kCmdSlot1 + 1, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "自定义2"));
    AddCommand(load, kCmdSlot3, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "自定义3"));
    // The pad's own commands follow the resource's one item, in this order.
    if (favourite) {
        AddCommand(menu.get(), kCmdRemoveFavourite, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "取消收藏"));
        // A hotkey value of 0 means none is set. With a key set, the menu offers delete and edit;
        // without one, it offers set.
        if (m_links.mood->FavouriteHotkey(id - kFavouriteFirst) != 0) {
            AddCommand(menu.get(), kCmdDeleteHotkey, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "删除热键"));
            AddCommand(menu.get(), kCmdEditHotkey, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "编辑热键"));
        } else {
            AddCommand(menu.get(), kCmdSetHotkey, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "设置热键"));
        }
    } else {
        AddCommand(menu.get(), kCmdAddFavourite, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "添加到收藏夹"));
        if (id >= kLocalFirst && id <= kLocalLast) {
            AddCommand(menu.get(), kCmdDeleteLocal, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "删除特效"));
            AddCommand(menu.get(), kCmdRename, QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "重命名"));
        }
    }
    // Only the pad commands, those with ids from kCmdAddFavourite to kCmdRename, get the white
    // hover text property.
    for (QAction* a : menu->actions()) {
        const int command = a->data().toInt();
        if (command >= kCmdAddFavourite && command <= kCmdRename)
            a->setProperty("colorTextHover", QStringLiteral("#ffffff"));
    }
    return menu;
}

// exec blocks until the menu closes, and the unique_ptr deletes the menu on return. Actions
// without data, such as the load submenu's own entry, start no command.
void CEventHandlerSound::ShowMenu(int id, const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu = CreateMenu(id);
    if (!menu) return;
    QAction* chosen = menu->exec(globalPos);
    if (chosen && chosen->data().isValid()) OnCommand(chosen->data().toInt());
}

void CEventHandlerSound::OnCommand(int command) {
    // The target is the pad recorded by CreateMenu, not a parameter; 0 means the last menu request
    // had no target.
    const int id = m_menuTarget;
    if (id == 0 || !m_links.mood) return;
    if (command >= kCmdSlot1 && command <= kCmdSlot3) {
        // For example, kCmdSlot1 loads into slot 1.
        LoadIntoCard(command - kCmdSlot1 + 1);
        return;
    }
    switch (command) {
        case kCmdAddFavourite:
            AddToFavourites(id);
            break;
        case kCmdRemoveFavourite:
            // Only favourite pads can be removed; their list index is id - kFavouriteFirst.
            if (id > kFavouriteLast) break;
            m_links.mood->RemoveFavourite(id - kFavouriteFirst);
            SyncFavouriteHotkeys();
            BuildFavouritesPage();
            break;
        case kCmdSetHotkey:
        case kCmdEditHotkey:
            AskFavouriteHotkey(id);
            break;
        case kCmdDeleteHotkey:
            DeleteFavouriteHotkey(id);
            break;
        case kCmdDeleteLocal:
            DeleteLocal(id);
            break;
        case kCmdRename:
            RenameLocal(id);
            break;
        default:
            break;
    }
}

void CEventHandlerSound::AddToFavourites(int id) {
    // Favourite pads cannot be added again. A cloud sound is added through its downloaded copy;
    // without one, a download is started with the kAddFavourite follow-up, and OnCloudSoundReady
    // finishes the job.
    if (id >= kFavouriteFirst && id <= kFavouriteLast) return;
    SoundItem item;
    if (!ItemOfId(id, &item)) return;
    if (item.kind == SoundKind::Cloud) {
        const auto copy = m_links.mood->FindDownloaded(item.cloudId);
        if (!copy) {
            if (item.downloadState == 1) return;  // already on its way
            DownloadCloudSound(item, id, CloudFollowUp::kAddFavourite);
            return;
        }
        item = *copy;
    }
    if (m_links.mood->ContainsFavourite(item)) {
        ShowTip(id,
                Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "收藏夹中已经存在“%1”")).arg(ShownName(item)));
        return;
    }
    // The new favourite starts without a hotkey, whatever the source entry held.
    item.hotkey = 0;
    m_links.mood->AddFavourite(item);
    SyncFavouriteHotkeys();
    BuildFavouritesPage();
    ShowTip(id, Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "成功添加到收藏夹！")));
}

bool CEventHandlerSound::AskHotkey(uint32_t current, uint32_t* value) {
    // When m_hotkeyDialog is set it replaces the dialog. value is written only when the input is
    // accepted.
    if (m_hotkeyDialog) return m_hotkeyDialog(m_main, current, value);
    ui::SInputHotKeyDlg dlg(QStringLiteral("LAYOUT:XML_HOTKEYDLG"), current,
                            Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "请输入热键")), m_main);
    if (dlg.exec() != QDialog::Accepted) return false;
    *value = dlg.HotKeyValue();
    return true;
}

void CEventHandlerSound::AskFavouriteHotkey(int id) {
    if (id > kFavouriteLast) return;
    const int index = id - kFavouriteFirst;
    CHotkeyRegistry* registry = m_links.hotkeys;
    // on is read once, so the keys are registered again only if they were active before.
    const bool on = registry && registry->HotkeysEnabled();
    // With every hotkey released the user can press any of the program's own keys in the dialog.
    if (on) registry->UnregisterAll();
    const uint32_t current = m_links.mood->FavouriteHotkey(index);
    uint32_t value = 0;
    // A cancel, or the same value as before, changes nothing. A value already in use is refused
    // only when a registry is linked.
    if (AskHotkey(current, &value) && value != current) {
        if (registry && registry->IsHotkeyInUse(value)) {
            ShowTip(id, Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "此热键已经被占用！")));
        } else {
            m_links.mood->SetFavouriteHotkey(index, value);
            std::vector<uint32_t> values;
            // The registry gets the hotkeys of all favourites in list order, so position i matches
            // favourite index i.
            for (const SoundItem& f : m_links.mood->Favourites()) values.push_back(f.hotkey);
            if (registry) registry->SetFavouriteHotkeys(std::move(values));
            BuildFavouritesPage();
        }
    }
    // Runs on every path, including a cancel and a refused key.
    if (on) registry->RegisterAll();
}

void CEventHandlerSound::DeleteFavouriteHotkey(int id) {
    if (id > kFavouriteLast) return;
    // Setting the hotkey to 0 removes it.
    m_links.mood->SetFavouriteHotkey(id - kFavouriteFirst, 0);
    SyncFavouriteHotkeys();
    BuildFavouritesPage();
}

void CEventHandlerSound::DeleteLocal(int id) {
    if (id < kLocalFirst || id > kLocalLast) return;
    SoundItem item;
    if (!ItemOfId(id, &item)) return;
    // A pad that is playing is stopped if it matches by name and path.
    if (SameEntry(item, m_playingItem)) StopPlayback();
    m_links.mood->RemoveLocal(id - kLocalFirst);
    BuildLocalPage();
    // The file itself stays where the user keeps it.
    if (m_links.mood->RemoveFavourite(item)) {
        SyncFavouriteHotkeys();
        BuildFavouritesPage();
    }
}

bool CEventHandlerSound::AskName(const QString& proposed, QString* name) {
    // When m_nameDialog is set it replaces the dialog. name is written only when the input is
    // accepted.
    if (m_nameDialog) return m_nameDialog(m_main, proposed, name);
    CDlgEditFileName dlg(proposed, m_main);
    if (dlg.exec() != QDialog::Accepted) return false;
    *name = dlg.Name();
    return true;
}

void CEventHandlerSound::RenameLocal(int id) {
    if (id < kLocalFirst || id > kLocalLast) return;
    SoundItem item;
    if (!ItemOfId(id, &item)) return;
    QString name;
    if (!AskName(item.Name(), &name)) return;
    // Favourites holding a copy keep the name they were added with.
    m_links.mood->RenameLocal(id - kLocalFirst, CDlgEditFileName::AcceptedName(name));
    BuildLocalPage();
}

void CEventHandlerSound::AddLocalFile() {
    if (!m_links.mood) return;
    // When m_fileChooser is set it replaces the file dialog. An empty path means the choice was
    // cancelled.
    const QString path =
        m_fileChooser
            ? m_fileChooser(m_main)
            : QFileDialog::getOpenFileName(m_main, QString(), QString(),
                                           Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "mp3文件(*.mp3)")));
    if (path.isEmpty()) return;
    if (path.size() >= SoundItem::kPathUnits) {
        // The entry keeps at most 259 characters of the path; a cut path would name another file.
        AppMessageBox(m_main, Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "文件路径过长，无法添加！")));
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    QString name;
    // The proposed name is the file name without its last four characters, so "rain.mp3" proposes
    // "rain". std::max makes a name shorter than four characters propose an empty string.
    if (!AskName(fileName.left(std::max<qsizetype>(0, fileName.size() - 4)), &name)) return;
    m_links.mood->AddLocal(SoundItem::Make(SoundKind::LocalFile, CDlgEditFileName::AcceptedName(name), path));
    BuildLocalPage();
}

void CEventHandlerSound::LoadIntoCard(int slot) {
    // The device is checked before anything else. m_slot is stored before the item lookup, so it
    // is kept even when no item is found.
    if (!m_links.workSpace || !m_links.workSpace->IsReady()) {
        AppMessageBox(m_main, Tr(QT_TRANSLATE_NOOP("k9::CEventHandlerSound", "未连接设备！")));
        return;
    }
    m_slot = slot;
    SoundItem item;
    if (!ItemOfId(m_menuTarget, &item)) return;
    EventDoSendData e;
    switch (item.kind) {
        case SoundKind::Builtin:
            e.source = item.Path();
            // Built-in clips are sent as resources. A local file keeps the default isResource of
            // the event.
            e.isResource = 1;
            break;
        case SoundKind::LocalFile:
            e.source = item.Path();
            break;
        case SoundKind::Cloud: {
            const auto copy = m_links.mood->FindDownloaded(item.cloudId);
            if (!copy) {
                if (item.downloadState == 1) return;
                // A download, with sending as its follow-up, starts only from a cloud page pad.
                // OnCloudSoundReady sends the file only if this pad is still the last menu
                // request.
                if (m_menuTarget >= kCloudFirst)
                    DownloadCloudSound(item, m_menuTarget, CloudFollowUp::kSendToCard);
                return;
            }
            e.source = copy->Path();
            break;
        }
    }
    K9_TRACE("loading sound %s into slot %d", qUtf8Printable(e.source), slot);
    NotifyCenter::Instance().Fire(e);
}

}  // namespace k9

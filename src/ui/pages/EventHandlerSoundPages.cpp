// The pages of the sound pads: grids of four pads a row, rebuilt whole after every change.
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/base/Log.h"
#include "core/sound/BuiltinSounds.h"
#include "core/sound/MoodConfig.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/HotKey.h"
#include "ui/pages/EventHandlerSound.h"

namespace k9 {

namespace {

// Heights in pixels. A favourite cell stacks a pad of kHotkeyPadHeight over a caption of
// kCaptionHeight.
constexpr int kPadHeight = 28;
constexpr int kHotkeyPadHeight = 26;
constexpr int kCaptionHeight = 14;

// A fresh content widget for the view; the old one goes once the current event is over, because a
// rebuild often starts from a click or a menu of one of its own pads.
QGridLayout* NewContent(QScrollArea* view) {
    // takeWidget hands ownership back. Hiding the old widget keeps it off screen until deleteLater
    // removes it.
    if (QWidget* old = view->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto* content = new QWidget();
    content->setProperty("k9role", "page");
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(8, 4, 14, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Equal stretch gives each of the kPadsPerRow columns the same width.
    for (int c = 0; c < CEventHandlerSound::kPadsPerRow; ++c) grid->setColumnStretch(c, 1);
    view->setWidget(content);
    return grid;
}

// The empty row after the last filled one takes all spare height. rowCount is stored as a decimal
// string, so 3 rows give "3". adjustSize is skipped for an empty page.
void FinishGrid(QScrollArea* view, QGridLayout* grid, int cells, int rows) {
    grid->setRowStretch(rows, 1);  // the pads stay at the top of a page that is not full
    view->setProperty("rowCount", QString::asprintf("%d", rows));
    if (cells > 0) view->widget()->adjustSize();
}

}  // namespace

QScrollArea* CEventHandlerSound::View(const char* name) const {
    // Finds the scroll area by its object name under m_main, and gives null when no main widget is
    // linked.
    return m_main ? m_main->findChild<QScrollArea*>(QString::fromLatin1(name)) : nullptr;
}

QWidget* CEventHandlerSound::Pad(int id) const { return ui::FindById(m_main, id); }

// Both the click and the context menu carry the id captured at build time. The menu position is
// mapped from pad coordinates to the screen for QMenu::exec.
QAbstractButton* CEventHandlerSound::MakePad(QWidget* parent, int id, const QString& text, const QString& tip,
                                             const char* cls) {
    auto* pad = new QPushButton(text, parent);
    pad->setProperty("id", id);
    pad->setProperty("class", QString::fromLatin1(cls));
    pad->setFocusPolicy(Qt::NoFocus);
    pad->setToolTip(tip);
    pad->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pad, &QPushButton::clicked, this, [this, id] { OnSoundClicked(id); });
    connect(pad, &QWidget::customContextMenuRequested, this,
            [this, pad, id](const QPoint& pos) { ShowMenu(id, pad->mapToGlobal(pos)); });
    return pad;
}

void CEventHandlerSound::BuildButtonPage(QScrollArea* view, int firstId,
                                         const std::vector<SoundItem>& items) {
    if (!view) return;
    QGridLayout* grid = NewContent(view);
    QWidget* content = view->widget();
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) {
        const QString name = ShownName(items[size_t(i)]);
        QAbstractButton* pad = MakePad(content, firstId + i, name,
                                       name.size() > kTipAboveChars ? name : QString(), "cls_sound_btn");
        pad->setFixedHeight(kPadHeight);
        grid->addWidget(pad, i / kPadsPerRow, i % kPadsPerRow);
    }
    // Only the local page (which always holds the built-in clips) ends with the "+" pad.
    const bool withAdd = firstId + n > 15000 && firstId + n < 15999;
    // The test uses the id just past the last pad, so a page starting at 15000 with no items gets
    // no "+" pad.
    if (withAdd) {
        QAbstractButton* add = MakePad(
            content, kAddButton, QStringLiteral("+"),
            QCoreApplication::translate("k9::CEventHandlerSound", "添加本地mp3文件"), "cls_sound_btn");
        QFont font = add->font();
        font.setPixelSize(20);
        font.setBold(true);
        add->setFont(font);
        add->setFixedHeight(kPadHeight);
        // The "+" pad takes the cell after the last item: with n = 5 it lands in row 1, column 1.
        grid->addWidget(add, n / kPadsPerRow, n % kPadsPerRow);
    }
    // With "+" there are n + 1 cells, so the row count is (n + 4) / 4. For n = 7, both forms give
    // 2 rows; for n = 8, they give 3 with "+" and 2 without.
    FinishGrid(view, grid, n + (withAdd ? 1 : 0), withAdd ? (n + 4) / 4 : (n + 3) / 4);
}

void CEventHandlerSound::BuildFavouritesPage() {
    QScrollArea* view = View("scrollview_sound_common");
    if (!view || !m_links.mood) return;
    QGridLayout* grid = NewContent(view);
    QWidget* content = view->widget();
    const std::vector<SoundItem>& items = m_links.mood->Favourites();
    // Favourites beyond the favourite id range are not shown, because every pad needs an id in
    // that range.
    const int n = int(std::min<size_t>(items.size(), kFavouriteLast - kFavouriteFirst + 1));
    for (int i = 0; i < n; ++i) {
        const SoundItem& item = items[size_t(i)];
        auto* cell = new QWidget(content);
        cell->setProperty("class", QStringLiteral("cls_sound_fav"));
        auto* box = new QVBoxLayout(cell);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        const QString name = ShownName(item);
        QAbstractButton* pad =
            MakePad(cell, kFavouriteFirst + i, name, name.size() > kTipAboveChars ? name : QString(),
                    "cls_sound_btn_hotkey");
        pad->setFixedHeight(kHotkeyPadHeight);
        auto* key = new QLabel(cell);
        key->setProperty("class", QStringLiteral("cls_sound_txt_hotkey_key"));
        key->setAlignment(Qt::AlignCenter);
        key->setFixedHeight(kCaptionHeight);
        // A favourite with hotkey 0 keeps an empty caption, so the cells stay the same height.
        if (item.hotkey != 0)
            key->setText(
                ui::HotKey::Text(ui::HotKey::Modifiers(item.hotkey), ui::HotKey::VirtualKey(item.hotkey)));
        box->addWidget(pad);
        box->addWidget(key);
        grid->addWidget(cell, i / kPadsPerRow, i % kPadsPerRow);
    }
    FinishGrid(view, grid, n, (n + 3) / 4);
}

void CEventHandlerSound::BuildLocalPage() {
    if (!m_links.mood) return;
    // The built-in clips come first and the local entries follow. All their pad ids count up from
    // kBuiltinFirst.
    std::vector<SoundItem> items = BuiltinSoundItems();
    // This runs whenever the favourites list is empty when the page is built.
    if (m_links.mood->Favourites().empty()) {
        // The first start: the built-in clips become the favourites, the first eight on keypad 1–8.
        std::vector<SoundItem> favourites = items;
        // Clip i gets kFirstSeedHotkey + i for the first kSeededHotkeys clips; later clips keep
        // the hotkey BuiltinSoundItems gave them.
        for (size_t i = 0; i < favourites.size() && int(i) < kSeededHotkeys; ++i)
            favourites[i].hotkey = kFirstSeedHotkey + uint32_t(i);
        m_links.mood->AddFavourites(favourites);
        K9_TRACE("sound pads: the built-in clips were made the favourites");
        // The registry is updated only once the handler is initialised.
        if (m_initialised) SyncFavouriteHotkeys();
    }
    const std::vector<SoundItem>& local = m_links.mood->LocalList();
    items.insert(items.end(), local.begin(), local.end());
    BuildButtonPage(View("scrollview_sound_local"), kBuiltinFirst, items);
}

void CEventHandlerSound::BuildDownloadPage() {
    if (!m_links.mood) return;
    BuildButtonPage(View("scrollview_sound_download"), kDownloadFirst, m_links.mood->Downloaded());
}

void CEventHandlerSound::BuildCloudPages() {
    // Tabs from kFirstCloudTab on are removed from the end and deleted later. The QSignalBlocker
    // keeps these removals and insertions silent until the function returns.
    if (!m_tabs || !m_links.mood) return;
    // Pages come and go here; only the user's choice of a page is remembered.
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count() > kFirstCloudTab) {
        QWidget* page = m_tabs->widget(m_tabs->count() - 1);
        m_tabs->removeTab(m_tabs->count() - 1);
        page->hide();
        page->deleteLater();
    }
    // At most kMaxCloudPages category pages are built, however many categories the config holds.
    const int categories = std::min(m_links.mood->CloudCategoryCount(), kMaxCloudPages);
    for (int k = 0; k < categories; ++k) {
        auto* page = new QWidget();
        page->setProperty("k9role", "page");
        auto* view = new QScrollArea(page);
        view->setObjectName(QString::asprintf("scrollview_sound_cloud_%d", k));
        view->setProperty("class", QStringLiteral("cls_scrollview"));
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setWidgetResizable(true);
        view->setGeometry(0, 4, m_tabs->width(), 100);
        // A title such as "R&B" is shown as it is, not as a shortcut mnemonic.
        QString title = m_links.mood->CloudTitle(k);
        m_tabs->insertTab(kFirstCloudTab + k, page, title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Page k's pad ids start at kCloudFirst + kCloudPerCategory * k, the layout that
        // DownloadCloudSound and OnCloudSoundReady reverse.
        BuildButtonPage(view, kCloudFirst + kCloudPerCategory * k, m_links.mood->CloudCategory(k));
    }
    const int remembered = RememberedTab();
    // The remembered tab is restored only if it is a cloud tab that still exists after the
    // rebuild.
    if (remembered >= kFirstCloudTab && remembered < m_tabs->count()) m_tabs->setCurrentIndex(remembered);
}

}  // namespace k9

/*
 * Maps pad numbers onto the mood's favourites list and drives the sound page with item ids, where
 * pad n is item kFavouriteFirst + n. Every call first checks the pad against the current
 * favourites count.
 */
#include "ui/app/SoundPadRemote.h"

#include "core/sound/MoodConfig.h"
#include "ui/pages/EventHandlerSound.h"

namespace k9 {

int CSoundPadRemote::PadCount() const { return int(m_mood.Favourites().size()); }

QString CSoundPadRemote::PadName(int pad) const {
    if (pad < 0 || pad >= PadCount()) return {};
    return CEventHandlerSound::ShownName(m_mood.Favourites()[size_t(pad)]);
}

bool CSoundPadRemote::Valid(int pad, QString* error) const {
    if (pad >= 0 && pad < PadCount()) return true;
    *error = QStringLiteral("no pad %1 (the favourites hold %2)").arg(pad).arg(PadCount());
    return false;
}

bool CSoundPadRemote::PlayPad(int pad, QString* error) {
    if (!Valid(pad, error)) return false;
    if (m_page.PlayItem(CEventHandlerSound::kFavouriteFirst + pad)) return true;
    *error = QStringLiteral("pad %1 (%2) cannot be played").arg(pad).arg(PadName(pad));
    return false;
}

bool CSoundPadRemote::StopPad(int pad, QString* error) {
    if (!Valid(pad, error)) return false;
    // Stopping a pad that is not the one playing changes nothing and still reports success.
    if (m_page.PlayingId() == CEventHandlerSound::kFavouriteFirst + pad) m_page.StopPlayback();
    return true;
}

}  // namespace k9

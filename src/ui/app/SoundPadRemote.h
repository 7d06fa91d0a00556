#pragma once
// The sound pads as the control API sees them: the favourites, in the order the page shows them.
// Playing one is the same as clicking it; stopping stops whatever the page plays from it.

#include "remote/IPadPlayer.h"

namespace k9 {

class CEventHandlerSound;
class MoodConfig;

class CSoundPadRemote : public IPadPlayer {
  public:
    // Neither is owned; both must outlive this object.
    CSoundPadRemote(CEventHandlerSound& page, const MoodConfig& mood) : m_page(page), m_mood(mood) {}

    int PadCount() const override;
    QString PadName(int pad) const override;
    bool PlayPad(int pad, QString* error) override;
    bool StopPad(int pad, QString* error) override;

  private:
    bool Valid(int pad, QString* error) const;

    CEventHandlerSound& m_page;
    const MoodConfig& m_mood;
};

}  // namespace k9

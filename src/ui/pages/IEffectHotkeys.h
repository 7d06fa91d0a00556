#pragma once
// The effect hotkeys and the effect button menu, as far as the effects page needs them. Until they
// are plugged in, the effect buttons show no hotkey and have no menu. UI thread only.

#include <QPoint>
#include <QString>

namespace k9 {

class IEffectHotkeys {
  public:
    virtual ~IEffectHotkeys() = default;
    // The text of the hotkey of effect button `buttonId` (10000–10023), empty when it has none.
    virtual QString HotkeyText(int buttonId) const = 0;
    // The user asked for the menu of effect button `buttonId` at `globalPos`.
    virtual void ShowEffectButtonMenu(int buttonId, const QPoint& globalPos) = 0;
};

}  // namespace k9

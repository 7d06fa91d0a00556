#pragma once
// The stand-in for window messages posted between threads: a QEvent carrying (message, wParam,
// lParam), posted with QCoreApplication::postEvent to the receiving QObject. The receiver handles
// it in event()/customEvent() by checking type() == WindowMessageEvent::Type().
// PostWindowMessage may be called from any thread; the receiver must outlive the posting worker.

#include <QEvent>
#include <QObject>

#include <cstdint>

namespace k9 {

enum WindowMessage : unsigned {
    kMsgUser101 = 1125,  // activation (wParam 5), upload progress (wParam 3) and result (wParam 7)
    kMsgShowUpgrade = 1126,
    kMsgUpgradeStage = 1127,
    kMsgUpgradeStatus = 1128,
    kMsgSoundTransfer1 = 8889,
    kMsgSoundTransfer2 = 8828,
    kMsgSoundTransfer3 = 8842,
};

enum : uintptr_t {
    kWParamActivate = 5,
    kWParamProgress = 3,
    kWParamResult = 7,
};

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(unsigned message, uintptr_t wParam, intptr_t lParam)
        : QEvent(Type()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

    static QEvent::Type Type();

    unsigned Message() const { return m_message; }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }

private:
    unsigned m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
};

void PostWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam);
// Delivers at once on the calling thread (the stand-in for SendMessage); UI thread only.
bool SendWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam);

}  // namespace k9

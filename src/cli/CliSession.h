#pragma once
// The card link of one k9ctl run: the protocol, the device builder (hidraw nodes or the simulated
// card), the workspace over the data folder's settings file, and the card connection.
// Main thread only.

#include <QObject>
#include <QString>
#include <memory>

#include "cli/CliOptions.h"

namespace k9 {

class CardSimulator;
class CCardStack;
class CHidDeviceBuilder;
class CNvAudioProtocol;
class CWorkSpace;

class CCliSession {
  public:
    explicit CCliSession(const CliOptions& options);
    ~CCliSession();
    CCliSession(const CCliSession&) = delete;
    CCliSession& operator=(const CCliSession&) = delete;

    // Finds and opens the first card and reads its state. kNoCard when none is connected,
    // kFailure when the card did not answer; the message is in *error.
    ExitCode Open(QString* error);
    // Sends what is still pending, closes the session (saving the current state) and the link.
    // False when a change did not reach the card.
    bool Close();

    CWorkSpace& WorkSpace();
    CNvAudioProtocol& Protocol();
    CHidDeviceBuilder& Builder();
    QObject* EventSender() { return &m_eventSender; }

  private:
    std::shared_ptr<CardSimulator> m_simulator;
    std::unique_ptr<CCardStack> m_card;
    QObject m_eventSender;
    bool m_open = false;
};

}  // namespace k9

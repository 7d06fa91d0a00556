#pragma once
// The command line of k9panel.

#include <QString>
#include <QStringList>
#include <functional>

namespace k9 {

class CardSimulator;

struct AppOptions {
    bool simulate = false;         // --simulate: the built-in simulated card, plugged in at start
    bool trace = false;            // --trace: routine trace lines on stderr too
    bool upgradeFirmware = false;  // -bUpgradeFirmware
    bool singleInstance = true;    // off only in tests that run the application object in-process
    QString dataDir;               // --data-dir DIR
    QString screenshot;            // --screenshot FILE
    QString language;              // --lang cn|en (overrides the setting; screenshots and tests)
    bool remote = false;           // --remote: the web remote's port is opened at start
    int remotePort = -1;           // --remote-port N: overrides the "Remote"/"Port" setting (0: any)
    QStringList unknown;           // arguments we do not know (logged, ignored)
    QString error;                 // a switch that lacks its value
    // --simulate given on the command line: the simulated card sends levels and turns its own
    // knob now and then, as a card someone uses would (in-process tests keep it silent).
    bool simulateActivity = false;
    // In-process tests: set up the simulated card before the first attempt to connect it.
    std::function<void(CardSimulator&)> prepareSimulator;
};

// Parses the arguments after the program name. Both "--opt value" and "--opt=value" are accepted.
AppOptions ParseAppOptions(const QStringList& arguments);

}  // namespace k9

/*
 * Walks the arguments once. A long switch written with '=' is split into name and inline value,
 * and the value helper takes that value or consumes the next argument. Each name sets its field;
 * anything unmatched is kept in unknown.
 */
#include "ui/app/AppOptions.h"

#include "ui/app/AppConstants.h"

namespace k9 {

AppOptions ParseAppOptions(const QStringList& arguments) {
    AppOptions o;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString inlineValue;
        bool hasInline = false;
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            // Splits at the first '=' only: --data-dir=a=b gives --data-dir and a=b, and a flag
            // such as --trace=x drops its value.
            inlineValue = arg.section(QLatin1Char('='), 1);
            arg = arg.section(QLatin1Char('='), 0, 0);
            hasInline = true;
        }
        // Taking the next argument advances i, so it is not parsed again; with none left, a
        // message replaces any earlier error.
        auto value = [&](QString* out) {
            if (hasInline) {
                *out = inlineValue;
            } else if (i + 1 < arguments.size()) {
                *out = arguments[++i];
            } else {
                o.error = QStringLiteral("%1 needs a value").arg(arg);
            }
        };
        if (arg == QLatin1String("--simulate")) {
            o.simulate = true;
            // Someone watches this card: it should look alive (tests leave it silent).
            o.simulateActivity = true;
        } else if (arg == QLatin1String("--trace")) {
            o.trace = true;
        } else if (arg == QLatin1String("--data-dir")) {
            value(&o.dataDir);
        } else if (arg == QLatin1String("--screenshot")) {
            value(&o.screenshot);
        } else if (arg == QLatin1String("--lang")) {
            value(&o.language);
        } else if (arg == QLatin1String("--remote")) {
            o.remote = true;
        } else if (arg == QLatin1String("--remote-port")) {
            QString port;
            value(&port);
            bool ok = false;
            const int n = port.toInt(&ok);
            if (ok && n >= 0 && n <= 65535) {
                o.remotePort = n;
            } else if (o.error.isEmpty()) {
                o.error = QStringLiteral("--remote-port needs a port number");
            }
        } else if (arguments[i].contains(QLatin1String(kUpgradeFirmwareSwitch))) {
            // The system looks for the switch anywhere in its command line.
            o.upgradeFirmware = true;
        } else {
            o.unknown << arguments[i];
        }
    }
    return o;
}

}  // namespace k9

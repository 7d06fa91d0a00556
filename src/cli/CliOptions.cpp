/*
 * Parses the k9ctl command line into CliOptions and supplies the usage text. The first word that
 * is not an option becomes the command, and each later such word is appended to args. Global flags
 * are recorded wherever they appear. A few command-specific flags, with their values, are copied
 * into args in order, for the command's own parser to read. ParseInt is the strict integer reader
 * that the command code also uses.
 */
#include "cli/CliOptions.h"

namespace k9 {

// Returns whether the trimmed text is a decimal int, and writes *value only on success, so a
// failed parse keeps the caller's value. For example, " 7 " gives 7, while "7x" returns false.
bool ParseInt(const QString& text, int* value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok && !text.trimmed().isEmpty()) *value = v;
    return ok;
}

bool ParseCliOptions(const QStringList& arguments, CliOptions* options, QString* error) {
    bool optionsEnded = false;
    // For example, "get --json EQ_1" sets command "get", sets json to true, and gives args
    // ["EQ_1"].
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A word is positional when options have ended, when it lacks the "--" prefix, or when it
        // is exactly "--". Single-dash words such as "-5" are therefore positional.
        if (optionsEnded || !a.startsWith(QLatin1String("--")) || a.size() == 2) {
            // The first bare "--" ends option parsing and is not kept. After it even "--json" is
            // taken as a command or argument, and a second "--" is kept as an argument.
            if (!optionsEnded && a == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            // The first positional word is the command, and every later one goes into args.
            if (options->command.isEmpty()) {
                options->command = a;
            } else {
                options->args << a;
            }
            continue;
        }
        if (a == QLatin1String("--simulate")) {
            options->simulate = true;
        } else if (a == QLatin1String("--trace")) {
            options->trace = true;
        } else if (a == QLatin1String("--json")) {
            options->json = true;
        } else if (a == QLatin1String("--help")) {
            options->help = true;
        } else if (a == QLatin1String("--package") && options->command == QLatin1String("firmware")) {
            options->args << a;  // `firmware upgrade --package FILE`: read by the command itself
        } else if (a == QLatin1String("--dry-run") && options->command == QLatin1String("eq-import")) {
            options->args << a;  // read by the command itself
        } else if (a == QLatin1String("--data-dir") || a == QLatin1String("--target")) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            const QString value = arguments[++i];
            if (a == QLatin1String("--data-dir")) {
                options->dataDir = value;
            } else if (!ParseInt(value, &options->target) || options->target < 0 || options->target > 3) {
                *error = QStringLiteral("--target must be 0, 1, 2 or 3");
                return false;
            } else {
                options->targetGiven = true;
            }
        } else if (a == QLatin1String("--slot") || a == QLatin1String("--volume") ||
                   a == QLatin1String("--builtin")) {
            // These are copied for every command, with the next word when there is one. A missing
            // value is left for load-sound's own parser to report.
            options->args << a;  // load-sound reads its own options
            if (i + 1 < arguments.size()) options->args << arguments[++i];
        } else {
            *error = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
    }
    // Success does not mean a command was found; an empty command is left to the caller.
    return true;
}

// The help text is one literal. It must be changed along with any change to the options parsed
// above or to the commands' arguments.
QString CliUsage() {
    return QStringLiteral(
        "Usage: k9ctl [--simulate] [--trace] [--data-dir DIR] [--json] COMMAND [ARGS]\n"
        "\n"
        "Reads and changes the K9 Max sound card. Every run opens the first card found (or the\n"
        "simulated card), reads its state, runs the command, sends the changes and closes the\n"
        "session.\n"
        "\n"
        "Options:\n"
        "  --simulate       use the built-in simulated card instead of the hardware (a fresh\n"
        "                   card in its factory state on every run)\n"
        "  --trace          print every frame to stderr (\"> \" sent, \"< \" received, hex bytes)\n"
        "  --data-dir DIR   data folder holding the settings file NVK9MAXCFG.db\n"
        "                   (default: $K9_DATA_DIR, else $XDG_DATA_HOME/nuvora/NVK9MAX)\n"
        "  --json           print results as JSON\n"
        "  --help           show this text\n"
        "\n"
        "Commands:\n"
        "  devices                       list the paths of the cards found\n"
        "  info                          product, hardware and firmware version, device type\n"
        "  get [PARAM ...]               id, name, raw value and display text (all parameters\n"
        "                                when none is named)\n"
        "  set PARAM=RAW [...]           change parameters in order, then send them together;\n"
        "                                a value outside the parameter's range is refused\n"
        "  effect N                      use the card's effect N (0-8 built-in, 9-11 custom)\n"
        "  my-effect N                   use your custom effect N (0-11)\n"
        "  preset G K                    apply preset K of group G (0 mixer, 1 equaliser,\n"
        "                                2 reverb, 3 voice change, 4 electronic voice)\n"
        "  save-preset G S NAME          save the current values of group G (1-3) as custom\n"
        "                                preset S (0-3)\n"
        "  save-effect card|my SLOT NAME save the current effect as the card's custom effect\n"
        "                                SLOT (0-2, also stored into the card) or as your\n"
        "                                custom effect SLOT (0-11)\n"
        "  reset-card-effect N           restore the factory contents of the card's custom\n"
        "                                effect N (9-11) on the computer\n"
        "  restore                       send the state the panel or k9ctl last saved back to\n"
        "                                a card that lost it (re-plugged, reset); lists the\n"
        "                                parameters it changed\n"
        "  upload-effect FILE [--target T]\n"
        "                                load an effect file (*.dteff) into the card: T = 0 runs\n"
        "                                it (default), 1-3 stores it as custom effect 1-3\n"
        "  load-sound FILE|--builtin NAME --slot N [--volume V]\n"
        "                                load an MP3 sound (its first 20 s) into the card's\n"
        "                                custom sound slot N (1-3) at volume V (0-100; default\n"
        "                                the sound pad volume), scaled by the master volume\n"
        "  eq-import FILE [--dry-run]    fit an AutoEQ (ParametricEQ.txt, GraphicEQ.txt) or\n"
        "                                EqualizerAPO equaliser file onto the card's ten bands,\n"
        "                                print the values and the fit error, and set them\n"
        "                                (--dry-run: print only, no card needed)\n"
        "  firmware check                the card's firmware and hardware versions and the\n"
        "                                latest firmware of the cloud service\n"
        "  firmware upgrade [--package FILE]\n"
        "                                download (or read FILE), check and run the firmware\n"
        "                                package's steps, with progress on stderr\n"
        "  cloud effects                 the cloud effects: category, name, downloaded or not\n"
        "  cloud categories              the cloud sound categories: id, name, number of sounds\n"
        "  cloud sounds CATEGORY-ID      the sounds of one category: id, name, address\n"
        "  cloud download-effect NAME    download a cloud effect into the data folder's CloudEff\n"
        "                                and record it as the panel does (progress on stderr)\n"
        "  cloud download-sound ID       download a cloud sound into the data folder's CloudSound\n"
        "                                and add it to the downloaded sounds\n"
        "\n"
        "PARAM is a parameter id (0-43) or its name (\"EQ_1\", \"话筒音量\").\n"
        "\n"
        "While k9panel runs it holds the card: info, get, set, effect, my-effect and preset go\n"
        "through it (its socket in $XDG_RUNTIME_DIR), the other commands ask to close it first.\n"
        "--simulate always uses a simulated card of this run's own.\n"
        "\n"
        "Exit status: 0 success, 1 the command failed, 2 usage error, 3 no card connected.\n");
}

}  // namespace k9

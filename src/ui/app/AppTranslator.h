#pragma once
// Which translation the program installs. The texts of the program are written in Simplified
// Chinese; "lang_cn" is installed at start as the system does (it also turns the few English
// captions into Chinese), "lang_en" replaces it for English desktops.

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

namespace k9 {

// "en" or "cn". An explicit choice (command line) wins, then the setting "Settings"/"Language"
// ("en"; "cn"/"zh…" for Chinese), then the desktop's locale: Chinese → "cn", anything else → "en".
QString ChooseLanguage(const QString& explicitChoice, const QString& setting, const QLocale& locale);

// Loads ":/i18n/lang_<language>.qm" into a translator and installs it. Null when it is missing.
std::unique_ptr<QTranslator> InstallTranslation(const QString& language);

}  // namespace k9

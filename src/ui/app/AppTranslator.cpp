/*
 * Normalise reduces a language spelling to en, cn or empty. ChooseLanguage tries the explicit
 * choice, then the setting, then the locale, and InstallTranslation loads the matching resource.
 */
#include "ui/app/AppTranslator.h"

#include <QCoreApplication>
#include <QTranslator>

#include "core/base/Log.h"

namespace k9 {
namespace {
QString Normalise(const QString& value) {
    const QString v = value.trimmed().toLower();
    // en_US and English map to en, zh_CN to cn; fr gives empty, so the next source is tried.
    if (v == QLatin1String("en") || v.startsWith(QLatin1String("en_")) || v == QLatin1String("english")) {
        return QStringLiteral("en");
    }
    if (v == QLatin1String("cn") || v.startsWith(QLatin1String("zh"))) return QStringLiteral("cn");
    return {};
}
}  // namespace

QString ChooseLanguage(const QString& explicitChoice, const QString& setting, const QLocale& locale) {
    if (QString v = Normalise(explicitChoice); !v.isEmpty()) return v;
    if (QString v = Normalise(setting); !v.isEmpty()) return v;
    return locale.language() == QLocale::Chinese ? QStringLiteral("cn") : QStringLiteral("en");
}

std::unique_ptr<QTranslator> InstallTranslation(const QString& language) {
    auto translator = std::make_unique<QTranslator>();
    const QString file = QStringLiteral(":/i18n/lang_%1.qm").arg(language);
    if (!translator->load(file)) {
        K9_FAIL("cannot load %s", qPrintable(file));
        return nullptr;
    }
    // The application does not own the translator; it stays installed only while the returned
    // pointer lives.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace k9

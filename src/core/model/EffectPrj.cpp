/*
 * Implements the effect reference's constructor, its path comparison ignoring case, copying and
 * its XML form. Save writes Name and Path as UTF-8 attributes, and Load reads them back, refusing
 * an element whose Path is missing or empty.
 */
#include "core/model/EffectPrj.h"

#include <QFileInfo>
#include <pugixml.hpp>

namespace k9 {

// The name goes through SetName, so the constructor applies the same 127-character cut as a later
// rename.
EffectPrj::EffectPrj(const QString& name, const QString& path) : m_path(path) { SetName(name); }

bool EffectPrj::IsSamePath(const TrData& other) const {
    return m_path.compare(other.GetPath(), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<TrData> EffectPrj::Clone() const { return std::make_unique<EffectPrj>(*this); }

bool EffectPrj::Save(pugi::xml_node& element) const {
    element.append_attribute("Name").set_value(m_name.toUtf8().constData());
    element.append_attribute("Path").set_value(m_path.toUtf8().constData());
    return true;
}

bool EffectPrj::Load(const pugi::xml_node& element) {
    const QString path = QString::fromUtf8(element.attribute("Path").as_string());
    if (path.isEmpty()) return false;
    m_path = path;
    // Backslashes are replaced on a copy, so a Windows path such as D:\x\a.dteff gives the name
    // "a" on any system while m_path keeps the text as read.
    const pugi::xml_attribute name = element.attribute("Name");
    // An entry without a name is shown under its file's name rather than dropped.
    SetName(name ? QString::fromUtf8(name.as_string())
                 : QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName());
    return true;
}

}  // namespace k9

/*
 * Implements the effect tree nodes: children owned through unique_ptr, moved between parents by
 * Insert and Take, and names and paths taken from the node's effect or, on a list, from the node
 * itself. Save and Load write and read one list with its effects as pugixml elements. CTreeRoot
 * adds case-insensitive lookups over the two levels and a Clear that takes every list off.
 */
#include "core/model/TreeData.h"

#include <algorithm>
#include <pugixml.hpp>

namespace k9 {

CTreeData::CTreeData(std::unique_ptr<EffectPrj> effect) : m_effect(std::move(effect)) {}

CTreeData::~CTreeData() {
    // Children go first so that none of them reaches back into a half-destroyed parent.
    while (!m_children.empty()) {
        // Each child is moved out and popped before its parent pointer is cleared, so when `last`
        // is destroyed its destructor finds no parent and does not search this vector while it is
        // being emptied.
        std::unique_ptr<CTreeData> last = std::move(m_children.back());
        m_children.pop_back();
        last->m_parent = nullptr;
    }
    // Still listed in the parent: the slot is released rather than reset because this object is
    // already being destroyed, and the null slot left behind is then erased.
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        for (auto& s : siblings) {
            if (s.get() == this) {
                (void)s.release();
                siblings.erase(std::remove(siblings.begin(), siblings.end(), nullptr), siblings.end());
                break;
            }
        }
    }
}

bool CTreeData::IsSamePath(const EffectPrj& effect) const { return m_effect && m_effect->IsSamePath(effect); }

QString CTreeData::GetName() const { return m_effect ? m_effect->GetName() : m_listName; }

void CTreeData::SetName(const QString& name) {
    if (m_effect) {
        m_effect->SetName(name);
    } else {
        // List names are cut to kMaxListName characters: a 200-character name keeps its first 127.
        m_listName = name.left(kMaxListName);
    }
}

QString CTreeData::GetPath() const { return m_effect ? m_effect->GetPath() : QString(); }

void CTreeData::SetPath(const QString& path) {
    if (m_effect) m_effect->SetPath(path);
}

QString CTreeData::GetKey() const { return m_effect ? m_effect->GetPath() : m_listName; }

CTreeData* CTreeData::AddEffect(const EffectPrj& effect) {
    // Only list nodes take effects; the new node owns its own copy of `effect`.
    if (m_effect) return nullptr;
    return Append(std::make_unique<CTreeData>(std::make_unique<EffectPrj>(effect)));
}

bool CTreeData::Save(pugi::xml_node& xmlParent) const {
    // An effect node writes nothing. Nested list children are skipped, so only effects become Item
    // elements.
    if (m_effect) return false;
    pugi::xml_node list = xmlParent.append_child("Items");
    list.append_attribute("Name").set_value(m_listName.toUtf8().constData());
    list.append_attribute("Collapse").set_value(collapsed ? 1 : 0);
    for (const auto& child : m_children) {
        if (!child->m_effect) continue;
        pugi::xml_node item = list.append_child("Item");
        child->m_effect->Save(item);
    }
    return true;
}

bool CTreeData::Load(const pugi::xml_node& xmlNode) {
    if (m_effect || xmlNode.type() != pugi::node_element) return false;
    SetName(QString::fromUtf8(xmlNode.attribute("Name").as_string()));
    // A missing Collapse attribute reads as 1, so such a list starts collapsed; initialCollapsed
    // keeps the loaded value.
    collapsed = xmlNode.attribute("Collapse").as_int(1) != 0;
    initialCollapsed = collapsed;
    for (const pugi::xml_node& child : xmlNode.children()) {
        if (child.type() != pugi::node_element ||
            QString::fromUtf8(child.name()).compare(QLatin1String("Item"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        EffectPrj effect;
        // An Item that EffectPrj::Load rejects is skipped without failing the list.
        if (effect.Load(child)) AddEffect(effect);
    }
    return true;
}

CTreeData* CTreeData::Child(int i) const {
    return i >= 0 && i < ChildCount() ? m_children[size_t(i)].get() : nullptr;
}

int CTreeData::IndexOf(const CTreeData* child) const {
    for (int i = 0; i < ChildCount(); ++i) {
        if (m_children[size_t(i)].get() == child) return i;
    }
    return -1;
}

CTreeData* CTreeData::Insert(int index, std::unique_ptr<CTreeData> child) {
    if (!child) return nullptr;
    // A child attached elsewhere is first detached there; the unique_ptr returned by Take is
    // released because `child` already owns the same object.
    if (child->m_parent) child->m_parent->Take(child.get()).release();
    child->m_parent = this;
    // An index of -3 inserts at the front; 99 on a node with three children appends as the fourth.
    index = std::clamp(index, 0, ChildCount());
    return m_children.insert(m_children.begin() + index, std::move(child))->get();
}

std::unique_ptr<CTreeData> CTreeData::Take(CTreeData* child) {
    const int i = IndexOf(child);
    // Not a child: nothing changes.
    if (i < 0) return nullptr;
    std::unique_ptr<CTreeData> taken = std::move(m_children[size_t(i)]);
    m_children.erase(m_children.begin() + i);
    taken->m_parent = nullptr;
    return taken;
}

CTreeData* CTreeRoot::FindList(const QString& name) const {
    for (const auto& list : Children()) {
        if (list->IsList() && list->GetName().compare(name, Qt::CaseInsensitive) == 0) return list.get();
    }
    return nullptr;
}

// Only the two levels are searched, in list order, so a path present in two lists yields the node
// in the earlier list.
CTreeData* CTreeRoot::FindEffect(const QString& path) const {
    for (const auto& list : Children()) {
        for (const auto& effect : list->Children()) {
            if (effect->GetPath().compare(path, Qt::CaseInsensitive) == 0) return effect.get();
        }
    }
    return nullptr;
}

// Each list is taken from the end and destroyed with the discarded unique_ptr, which destroys its
// effects too.
void CTreeRoot::Clear() {
    while (ChildCount() > 0) Take(Child(ChildCount() - 1));
}

}  // namespace k9

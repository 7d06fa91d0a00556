#pragma once
// CTreeData: one node of an effect tree. The root's children are the lists; a list's children are
// its effects. An effect node owns its EffectPrj; a list node has none and carries its name. A node
// owns its children and detaches itself from its parent when deleted. The view's item handle is an
// opaque pointer the view keeps here so that it can find the item of a node.
//
// CTreeRoot is the root of one tree and names what the tree holds: its section in the list file
// ("Effect") and the file pattern of its effects ("*.dteff").
//
// Not thread-safe: one tree belongs to the UI thread.

#include <QString>
#include <memory>
#include <vector>

#include "core/model/EffectPrj.h"

namespace k9 {

class CTreeData {
  public:
    static constexpr int kMaxListName = 127;

    CTreeData() = default;
    explicit CTreeData(std::unique_ptr<EffectPrj> effect);
    virtual ~CTreeData();
    CTreeData(const CTreeData&) = delete;
    CTreeData& operator=(const CTreeData&) = delete;

    virtual bool IsSamePath(const EffectPrj& effect) const;
    virtual QString GetName() const;
    virtual void SetName(const QString& name);
    virtual QString GetPath() const;
    virtual void SetPath(const QString& path);
    // The effect's path, or the list's name.
    virtual QString GetKey() const;
    // Appends a child holding a copy of `effect`; null when this node is itself an effect.
    virtual CTreeData* AddEffect(const EffectPrj& effect);
    // Appends this list (with its effects) as an "Items" element of `xmlParent`.
    virtual bool Save(pugi::xml_node& xmlParent) const;
    // Reads a list element: its "Name" and "Collapse" and every "Item" child (in any letter case).
    virtual bool Load(const pugi::xml_node& xmlNode);

    bool IsList() const { return !m_effect; }
    EffectPrj* Effect() const { return m_effect.get(); }
    CTreeData* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<CTreeData>>& Children() const { return m_children; }
    int ChildCount() const { return int(m_children.size()); }
    CTreeData* Child(int i) const;
    int IndexOf(const CTreeData* child) const;

    // Takes `child` into the children at `index` (clamped to the end).
    CTreeData* Insert(int index, std::unique_ptr<CTreeData> child);
    CTreeData* Append(std::unique_ptr<CTreeData> child) { return Insert(ChildCount(), std::move(child)); }
    // Removes `child` and hands it over (null when it is not a child).
    std::unique_ptr<CTreeData> Take(CTreeData* child);

    bool collapsed = true;
    bool initialCollapsed = true;
    bool active = false;
    void* viewItem = nullptr;
    int reserved = 0;

  private:
    std::unique_ptr<EffectPrj> m_effect;
    CTreeData* m_parent = nullptr;
    std::vector<std::unique_ptr<CTreeData>> m_children;
    QString m_listName;
};

class CTreeRoot : public CTreeData {
  public:
    CTreeRoot(const QString& section, const QString& pattern)
        : m_section(section.left(31)), m_pattern(pattern.left(15)) {}
    const QString& Section() const { return m_section; }
    const QString& Pattern() const { return m_pattern; }

    bool flag1 = true;
    bool allowFolderScan = true;

    // The list whose name equals `name` ignoring case, or null.
    CTreeData* FindList(const QString& name) const;
    // The first effect anywhere in the tree whose path equals `path` ignoring case, or null.
    CTreeData* FindEffect(const QString& path) const;
    void Clear();

  private:
    QString m_section;
    QString m_pattern;
};

}  // namespace k9

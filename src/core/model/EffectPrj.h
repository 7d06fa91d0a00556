#pragma once
// EffectPrj: one effect file referenced from an effect tree (a local list or the cloud list): a
// display name and the path of its *.dteff file, plus a second text and two integers that travel
// with copies of the reference but are not stored in the list file. TrData is the interface the
// tree nodes see, shared with the cloud effects. Plain data; any thread, one owner at a time.

#include <QString>
#include <memory>

namespace pugi {
class xml_node;
}

namespace k9 {

class TrData {
  public:
    virtual ~TrData() = default;
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    virtual QString GetPath() const = 0;
    virtual void SetPath(const QString& path) = 0;
    virtual bool IsSamePath(const TrData& other) const = 0;
    virtual std::unique_ptr<TrData> Clone() const = 0;
    // Writes the reference as attributes of `element` / reads them back; false when the element
    // does not describe an effect file (no path).
    virtual bool Save(pugi::xml_node& element) const = 0;
    virtual bool Load(const pugi::xml_node& element) = 0;
};

class EffectPrj : public TrData {
  public:
    static constexpr int kMaxName = 127;
    static constexpr int kMaxPath = 259;

    EffectPrj() = default;
    EffectPrj(const QString& name, const QString& path);

    QString GetName() const override { return m_name; }
    void SetName(const QString& name) override { m_name = name.left(kMaxName); }
    QString GetPath() const override { return m_path; }
    void SetPath(const QString& path) override { m_path = path; }
    // Paths compare ignoring case, as on the system the list files come from.
    bool IsSamePath(const TrData& other) const override;
    std::unique_ptr<TrData> Clone() const override;
    bool Save(pugi::xml_node& element) const override;
    bool Load(const pugi::xml_node& element) override;

    QString Extra() const { return m_extra; }
    void SetExtra(const QString& text) { m_extra = text.left(kMaxName); }
    int Value1() const { return m_value1; }
    int Value2() const { return m_value2; }
    void SetValues(int v1, int v2) {
        m_value1 = v1;
        m_value2 = v2;
    }

  private:
    QString m_name;
    QString m_path;
    QString m_extra;
    int m_value1 = 0;
    int m_value2 = 0;
};

}  // namespace k9

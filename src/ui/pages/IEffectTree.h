#pragma once
// An effect tree of the effects page (the local effect lists, the cloud effects), as far as the page
// needs it: marking the item of the effect file in use. UI thread only.

#include <QString>

namespace k9 {

class IEffectTree {
  public:
    virtual ~IEffectTree() = default;
    // Marks the item whose effect file is `path` (compared ignoring case) and unmarks the others;
    // an empty path unmarks all.
    virtual void MarkEffectFile(const QString& path) = 0;
};

}  // namespace k9

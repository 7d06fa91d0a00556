// The effect list file as it may arrive: any bytes. Parsing must not crash, and a tree that was read
// must write back into a document that reads again into the same lists.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/model/EffectList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    k9::CTreeRoot root(QStringLiteral("Effect"), QStringLiteral("*.dteff"));
    if (!k9::ParseEffectList(bytes, root)) return 0;
    const QByteArray written = k9::BuildEffectList(bytes, root);
    k9::CTreeRoot again(QStringLiteral("Effect"), QStringLiteral("*.dteff"));
    if (!k9::ParseEffectList(written, again) || again.ChildCount() != root.ChildCount()) std::abort();
    for (int i = 0; i < root.ChildCount(); ++i) {
        if (again.Child(i)->ChildCount() != root.Child(i)->ChildCount()) std::abort();
    }
    return 0;
}

#include "ui/controls/ControlUtil.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaClassInfo>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QQueue>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

bool AnswersToControlClass(const QMetaObject* meta, const QByteArray& name) {
    // classInfoCount() includes the entries of every base class, so one pass covers the hierarchy.
    for (int i = 0; i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        if (qstrcmp(info.name(), kControlClassInfo) != 0) continue;
        const QList<QByteArray> names = QByteArray(info.value()).split(',');
        for (const QByteArray& n : names) {
            if (n.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// The last answer per (root, id): controls are looked up by id on every level report and card
// event, and a walk over the main window's few hundred widgets, reading a dynamic property of
// each, costs far more than checking that the remembered one still qualifies.
struct Found {
    QPointer<QWidget> widget;
};
QHash<QPair<const QWidget*, int>, Found>& FoundCache() {
    static QHash<QPair<const QWidget*, int>, Found> cache;
    return cache;
}
constexpr qsizetype kMaxFoundCache = 4096;

bool StillFound(QWidget* w, const QWidget* root, int id) {
    if (!w) return false;
    bool ok = false;
    if (w->property(kControlIdProperty).toInt(&ok) != id || !ok) return false;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p == root) return true;
    }
    return false;
}

// The first widget carrying the id, breadth first from root.
QWidget* Walk(QWidget* root, int id);

}  // namespace

QWidget* FindById(QWidget* root, int id) {
    if (!root) return nullptr;
    auto& cache = FoundCache();
    const QPair<const QWidget*, int> key(root, id);
    if (auto it = cache.constFind(key); it != cache.constEnd() && StillFound(it->widget, root, id)) {
        return it->widget;
    }
    QWidget* w = Walk(root, id);
    if (cache.size() >= kMaxFoundCache) cache.clear();
    if (w) {
        cache.insert(key, Found{w});
    } else {
        cache.remove(key);
    }
    return w;
}

namespace {

QWidget* Walk(QWidget* root, int id) {
    QQueue<QWidget*> pending;
    pending.enqueue(root);
    while (!pending.isEmpty()) {
        QWidget* w = pending.dequeue();
        bool ok = false;
        const int value = w->property(kControlIdProperty).toInt(&ok);
        if (ok && value == id) return w;
        for (QObject* child : w->children()) {
            if (child->isWidgetType()) pending.enqueue(static_cast<QWidget*>(child));
        }
    }
    return nullptr;
}

}  // namespace

bool IsClass(const QObject* object, const char* className) {
    if (!object || !className || !*className) return false;
    if (object->inherits(className)) return true;
    return AnswersToControlClass(object->metaObject(), QByteArray(className));
}

int ControlId(const QObject* object, int fallback) {
    if (!object) return fallback;
    bool ok = false;
    const int value = object->property(kControlIdProperty).toInt(&ok);
    return ok ? value : fallback;
}

void SetControlId(QObject* object, int id) {
    if (object) object->setProperty(kControlIdProperty, id);
}

}  // namespace ui

#include "ui/controls/ControlUtil.h"

#include <QByteArray>
#include <QList>
#include <QMetaClassInfo>
#include <QMetaObject>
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

QWidget* FindById(QWidget* root, int id) {
    if (!root) return nullptr;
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

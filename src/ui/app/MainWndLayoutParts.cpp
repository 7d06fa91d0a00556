/*
 * Factories that create the main window's controls, each giving the new widget its objectName and
 * "id" through Name, its geometry and, for most, a "k9role" or "kind" property that the theme
 * styles. Check, Radio, Knob and VSlider disable their control through Idle; Text, Button, the
 * progress bars and meters, panels and tabs stay enabled. KnobCell and ScaleEnds combine Knob and
 * Text into a knob with its value, caption and scale texts, all placed from the knob box's
 * top-left corner. They share no state. Each widget gets its parent when it is created, except
 * Page, whose widget is parented by addTab.
 */
#include "ui/app/MainWndLayoutParts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <cstring>

#include "ui/controls/NvCheckButton.h"
#include "ui/controls/NvProgress.h"
#include "ui/controls/NvProgressEX1.h"
#include "ui/controls/NvRadioButton.h"
#include "ui/controls/NvRotaryKnob.h"
#include "ui/controls/NvSlider.h"

namespace k9::layout {

// The context must match the "mainWindow" in the callers' QT_TRANSLATE_NOOP marks, or no
// translation is found.
QString T(const char* text) { return QCoreApplication::translate("mainWindow", text); }

// An empty name keeps the current objectName and id 0 sets no property, so captions and labels
// stay unnumbered.
QWidget* Name(QWidget* w, const QString& name, int id) {
    if (!name.isEmpty()) w->setObjectName(name);
    if (id) w->setProperty("id", id);
    return w;
}

void Idle(QWidget* w) { w->setEnabled(false); }

QLabel* Text(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
             const char* role, Qt::Alignment align) {
    auto* l = Named(new QLabel(text, parent), name, id);
    l->setProperty("k9role", role);
    l->setAlignment(align);
    l->setGeometry(r);
    // role is a C string, so it is compared by content; two equal literals need not share an
    // address.
    if (std::strcmp(role, "value") == 0) {
        // A value text changes at every step of a drag: plain text needs no rich-text check, and
        // a fixed size keeps each new text from asking its parent for a layout.
        l->setTextFormat(Qt::PlainText);
        l->setFixedSize(r.size());
    }
    return l;
}

QPushButton* Button(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
                    const char* role) {
    auto* b = Named(new QPushButton(text, parent), name, id);
    b->setProperty("k9role", role);
    b->setGeometry(r);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QAbstractButton* Check(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
                       const char* kind) {
    auto* c = Named(new ui::NvCheckButton(parent), name, id);
    // Only the first character is tested: the default "" sets no "kind", so kind must never be
    // null.
    if (*kind) c->setProperty("kind", QString::fromLatin1(kind));
    c->setText(text);
    // A check button flips itself on click, unlike the selectors from Radio, which only the page
    // checks.
    c->setAutoCheck(1);
    c->setGeometry(r);
    c->setFocusPolicy(Qt::NoFocus);
    Idle(c);
    return c;
}

QAbstractButton* Radio(QWidget* parent, int id, const QString& text, const QRect& r, const char* role) {
    auto* b = Named(new ui::NvRadioButton(parent), QString(), id);
    b->setProperty("k9role", role);
    b->setText(text);
    b->setAutoCheck(0);
    b->setAutoExclusive(false);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    Idle(b);
    return b;
}

QWidget* Knob(QWidget* parent, int id, int min, int max, const QPoint& topLeft) {
    auto* k = Named(new ui::NvRotaryKnob(parent), QString(), id);
    k->setGeometry(QRect(topLeft, QSize(kKnobWidth, kKnobHeight)));
    k->setFgRadius(kKnobFgRadius);
    k->setDotRadius(kKnobDotRadius);
    k->setDotSkin(QString());
    k->setIncludedAngle(kKnobIncludedAngle);
    k->setRange(min, max);
    // Starting at the minimum matches the value text that KnobCell writes, QString::number(min).
    k->setValue(min);
    Idle(k);
    return k;
}

QWidget* VSlider(QWidget* parent, const QString& name, int id, int min, int max, const QRect& r,
                 Qt::Orientation o) {
    auto* s = Named(new ui::NvSlider(parent), name, id);
    s->setVertical(o == Qt::Vertical);
    s->setThumbInRail(true);
    s->setRange(min, max);
    s->setGeometry(r);
    Idle(s);
    return s;
}

ui::SProgress* Progress(QWidget* parent, const QString& name, int id, int min, int max, const QRect& r) {
    auto* p = Named(new ui::NvProgress(parent), name, id);
    p->SetRange(min, max);
    p->SetValue(min);
    p->setGeometry(r);
    return p;
}

ui::SProgress* LevelMeter(QWidget* parent, int id, const QRect& r) {
    auto* m = Named(new ui::NvProgressEX1(parent), QString(), id);
    m->SetSkinPosBottom(QStringLiteral("meter/skin_LevelMeter_pos_bottom2x"));
    m->SetSkinPosMid(QStringLiteral("meter/skin_LevelMeter_pos_mid2x"));
    m->SetSkinPosTop(QStringLiteral("meter/skin_LevelMeter_pos_top2x"));
    m->SetVertical(true);
    m->SetRange(0, 90);
    m->SetDeclineSpeed(9);
    m->setGeometry(r);
    return m;
}

QWidget* Panel(QWidget* parent, const QString& name, const QRect& r) {
    auto* w = new QWidget(parent);
    if (!name.isEmpty()) w->setObjectName(name);
    w->setProperty("k9role", "panel");
    // A plain QWidget paints a style-sheet background only with this attribute set.
    w->setAttribute(Qt::WA_StyledBackground);
    w->setGeometry(r);
    return w;
}

QTabWidget* Tabs(QWidget* parent, const QString& name, int id, const QRect& r) {
    auto* t = Named(new QTabWidget(parent), name, id);
    t->setGeometry(r);
    t->setDocumentMode(true);
    t->tabBar()->setExpanding(false);
    t->tabBar()->setFocusPolicy(Qt::NoFocus);
    t->tabBar()->setDrawBase(false);
    return t;
}

// The page has no parent until addTab hands it to the tab widget. The title is translated here, so
// callers pass the bare literal.
QWidget* Page(QTabWidget* tabs, const char* title) {
    auto* page = new QWidget();
    page->setProperty("k9role", "page");
    tabs->addTab(page, T(title));
    return page;
}

void KnobWidgets::Hide() const {
    for (QWidget* w : {knob, static_cast<QWidget*>(value), static_cast<QWidget*>(caption)}) w->hide();
}

namespace {
// The knob skin leaves the bottom of its ring open between x 23 and 59 (of 82), below y 62.
constexpr QRect kValueInGap(23, 62, 36, 16);
}  // namespace

KnobWidgets KnobCell(QWidget* parent, int knobId, int min, int max, const char* caption, int x, int y) {
    KnobWidgets k;
    k.knob = Knob(parent, knobId, min, max, QPoint(x, y));
    // The value text's id is the knob's minus 2000 (8020 → 6020), and it sits in the ring's gap: a
    // knob at (2, 64) puts it at (25, 126).
    k.value =
        Text(parent, QString(), knobId - 2000, QString::number(min), kValueInGap.translated(x, y), "value");
    // A press on the value text is a press on the knob under it.
    k.value->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The caption reaches 4 pixels past each side of the box, clipped at 0: x 74 gives 70 with
    // width 90, and x 2 gives 0 with width 88.
    const int captionX = qMax(0, x - 4);
    k.caption = Text(parent, QString(), 0, T(caption),
                     QRect(captionX, y + kKnobHeight, x + kKnobWidth + 4 - captionX, 16), "caption");
    return k;
}

void ScaleEnds(QWidget* parent, const QString& low, const QString& high, int x, int y) {
    // The ring ends 18 pixels left and right of the centre, 26 below it; the labels sit just
    // outside those ends (the high one may reach into the empty corner of a neighbouring knob).
    const int top = y + 63, lowRight = x + 20, lowX = qMax(0, lowRight - 28);
    // For a knob at x 2, the low label spans 0 to 22 and the high label 64 to 92, past the next
    // box at 74; both start 63 below the box's top.
    for (QLabel* l : {Text(parent, QString(), 0, low, QRect(lowX, top, lowRight - lowX, 12), "scale",
                           Qt::AlignRight | Qt::AlignVCenter),
                      Text(parent, QString(), 0, high, QRect(x + 62, top, 28, 12), "scale",
                           Qt::AlignLeft | Qt::AlignVCenter)}) {
        // The low label lies inside the knob's box, so it must pass presses through to the knob.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

}  // namespace k9::layout

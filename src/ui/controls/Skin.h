#pragma once
// Skins: the program's artwork for controls, looked up by name and drawn in a state.
//
// A skin named "knob_face" is the vector image ":/skins/knob_face.svg" (or a .png of that name);
// its states live in sibling files with a suffix: "_hover", "_pushed", "_disabled", and for check
// and radio buttons "_checked", "_checked_hover", "_checked_pushed", "_checked_disabled". A missing
// state falls back to the checked or plain image. A root attribute data-margins="l,t,r,b" on the
// SVG makes it a frame skin: corners keep their size and the edges and middle stretch (nine-slice),
// which keeps rounded corners round on buttons of any width. Everything is drawn as vectors, so
// skins stay crisp at any device pixel ratio.
// UI-thread only: the cache is a plain process-wide map.

#include <QMargins>
#include <QSize>
#include <QString>
#include <memory>

class QPainter;
class QRectF;

namespace ui {

enum class SkinState { Normal, Hover, Pushed, Disabled };

class Skin {
  public:
    ~Skin();

    // The skin for a reference: "name", "IMG.Bitmap:name", "skin:name", a resource path ":/…" or a
    // file path. Images are loaded once and kept. nullptr when nothing is found (logged once per name).
    static const Skin* Find(const QString& reference);

    // Natural size of the plain image.
    QSize Size() const;
    // Nine-slice margins (all zero for a skin stretched as a whole).
    QMargins Margins() const;

    // Draws the image for the state into rect; stretches it (nine-slice for frame skins).
    void Draw(QPainter& painter, const QRectF& rect, SkinState state = SkinState::Normal,
              bool checked = false) const;

  private:
    struct Impl;
    explicit Skin(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace ui

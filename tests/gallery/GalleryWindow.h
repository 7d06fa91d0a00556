#pragma once
// GalleryWindow: one window showing every custom control the way the main window uses it, with a
// timer feeding demo values (levels, a turning knob) so the controls can be judged in motion.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/controls/NvVuGroup.h"

namespace ui {
class NvRotaryKnob;
class NvSlider;
class SDlgInput;
class SProgress;
}  // namespace ui

class QLabel;

// Recording levels that look like a voice over music: a wobble per bar, louder in the low bars.
class GalleryLevelSource : public ui::NvVuGroup::ILevelSource {
  public:
    static constexpr int kBars = 2;  // left and right
    void Advance(double t) { m_t = t; }
    bool IsActive() const override { return true; }
    int FillLevels(int* levels, int count) override;

  private:
    double m_t = 0;
};

class GalleryWindow : public QWidget {
    Q_OBJECT

  public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    // Opens the transient windows worth seeing in a still picture: the input dialog's tip for a too
    // long name and an EQ slider's value tip.
    void ShowTransientDemos();
    // The window with its visible tip windows painted over it.
    QPixmap Render();

  private:
    QWidget* BuildHeader();
    QWidget* BuildEffects();
    QWidget* BuildMixer();
    QWidget* BuildEqualiser();
    QWidget* BuildReverb();
    QWidget* BuildVoice();
    QWidget* BuildSound();
    QWidget* BuildDialogs();
    QWidget* BuildHotKey();
    QWidget* KnobBlock(int id, const QString& caption, int min, int max, int value,
                       std::function<QString(int)> format);
    void Tick();

    QTimer m_demo;
    double m_t = 0;
    std::vector<ui::SProgress*> m_meters;
    ui::NvRotaryKnob* m_demoKnob = nullptr;
    ui::NvSlider* m_position = nullptr;
    std::vector<ui::NvSlider*> m_eqSliders;
    ui::SDlgInput* m_inputPreview = nullptr;
    ui::SProgress* m_download = nullptr;
    QLabel* m_downloadText = nullptr;
    GalleryLevelSource m_levels;
};

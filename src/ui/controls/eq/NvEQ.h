#pragma once
// The equaliser editor ("nveq"): the combined frequency response of up to 31 parametric bands over
// a logarithmic frequency axis (zeroXFreq … 24000 Hz) and a linear dB axis (dbMin … dbMax).
//
// NvEQ owns the band model and all the curve mathematics; its children do the drawing and the
// interaction: an NvEqGrid draws the scale, an NvEqCurve the curves, and SMoveThumb handles whose
// "id" is a band index follow their band's (frequency, gain) point and change the band when dragged.
// Grid and curve always cover the whole NvEQ. Children are collected when the NvEQ is first polished
// (before it is shown) and whenever AdoptChildren() is called; every handle is hidden when collected
// and RecalcAll() shows those of existing bands. Coordinates are the NvEQ's own (left = top = 0).
// UI thread only.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "ui/controls/ControlEvents.h"
#include "ui/controls/eq/EqBandField.h"
#include "ui/controls/eq/EqBandModel.h"
#include "ui/controls/eq/EqFrequencyTable.h"
#include "ui/controls/eq/NvEQLayout.h"
#include "ui/controls/eq/NvEQSettings.h"

namespace ui {

class NvEqCurve;
class NvEqGrid;
class SMoveThumb;

class NvEQ : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nveq")
    Q_PROPERTY(int ldist READ Ldist WRITE SetLdist)
    Q_PROPERTY(int tdist READ Tdist WRITE SetTdist)
    Q_PROPERTY(int rdist READ Rdist WRITE SetRdist)
    Q_PROPERTY(int bdist READ Bdist WRITE SetBdist)
    Q_PROPERTY(int dbMax READ DbMax WRITE SetDbMax)
    Q_PROPERTY(int dbMin READ DbMin WRITE SetDbMin)
    Q_PROPERTY(int nKedu READ NKedu WRITE SetNKedu)
    Q_PROPERTY(int dbKeduVal READ DbKeduVal WRITE SetDbKeduVal)
    // Frequency at the left edge; limited to 10..20 Hz when set.
    Q_PROPERTY(int zeroXFreq READ ZeroXFreq WRITE SetZeroXFreq)
    Q_PROPERTY(double minFreq READ MinFreq WRITE SetMinFreq)
    Q_PROPERTY(double maxFreq READ MaxFreq WRITE SetMaxFreq)
    Q_PROPERTY(double hpfOffFreq READ HpfOffFreq WRITE SetHpfOffFreq)
    Q_PROPERTY(double lpfOffFreq READ LpfOffFreq WRITE SetLpfOffFreq)
    Q_PROPERTY(double lpfOffFreqMax READ LpfOffFreqMax WRITE SetLpfOffFreqMax)

  public:
    static constexpr ControlEventInfo kEventEqValueChanged{29101, "on_eqchanged"};
    static constexpr int kChangedGainAndFrequency = 3;  // mask of EventEqValueChanged
    static constexpr int kMaxThumbId = 63;              // handle ids 0..63 are band handles

    explicit NvEQ(QWidget* parent = nullptr);
    ~NvEQ() override;

    // Appends a band; false when 31 bands exist already. Coefficients follow with RecalcAll.
    bool AddBand(int type, double frequency, double gain, double q);
    // Changes one setting of a band (EqBandModel::SetBandValue rules and return value), then places
    // the handles and redraws the curve.
    bool SetBandValue(int index, double value, EqBandField what);
    // Recomputes every band with gain, shows the handles of existing bands (ids 0, 1, … up to the
    // first missing id) and hides the others, places them and redraws the curve.
    void RecalcAll();
    // Centres every band handle on its band's point.
    void PlaceThumbs();
    // Collects handles added since the last call (hides them and follows their drags).
    void AdoptChildren();

    NvEqCurve* Curve() const;
    NvEqGrid* Grid() const;
    SMoveThumb* Thumb(int id) const;  // the direct child handle with that id, or nullptr

    const EqBandModel& Model() const { return *m_model; }
    const NvEQSettings& Settings() const { return m_settings; }
    const NvEQLayout& Layout() const { return m_layout; }
    const EqFrequencyTable& FrequencyTable() const { return m_table; }

    // Centre of band `index` in NvEQ coordinates; (0, 0) for an unknown band or an empty layout.
    QPoint BandPoint(int index) const;

    int Ldist() const { return m_settings.ldist; }
    void SetLdist(int value) { SetSetting(m_settings.ldist, value); }
    int Tdist() const { return m_settings.tdist; }
    void SetTdist(int value) { SetSetting(m_settings.tdist, value); }
    int Rdist() const { return m_settings.rdist; }
    void SetRdist(int value) { SetSetting(m_settings.rdist, value); }
    int Bdist() const { return m_settings.bdist; }
    void SetBdist(int value) { SetSetting(m_settings.bdist, value); }
    int DbMax() const { return m_settings.dbMax; }
    void SetDbMax(int value) { SetSetting(m_settings.dbMax, value); }
    int DbMin() const { return m_settings.dbMin; }
    void SetDbMin(int value) { SetSetting(m_settings.dbMin, value); }
    int NKedu() const { return m_settings.nKedu; }
    void SetNKedu(int value) { SetSetting(m_settings.nKedu, value); }
    int DbKeduVal() const { return m_settings.dbKeduVal; }
    void SetDbKeduVal(int value) { SetSetting(m_settings.dbKeduVal, value); }
    int ZeroXFreq() const { return m_settings.zeroXFreq; }
    void SetZeroXFreq(int value);
    double MinFreq() const { return m_settings.minFreq; }
    void SetMinFreq(double value) { m_settings.minFreq = value; }
    double MaxFreq() const { return m_settings.maxFreq; }
    void SetMaxFreq(double value) { m_settings.maxFreq = value; }
    double HpfOffFreq() const { return m_settings.hpfOffFreq; }
    void SetHpfOffFreq(double value) { m_settings.hpfOffFreq = value; }
    double LpfOffFreq() const { return m_settings.lpfOffFreq; }
    void SetLpfOffFreq(double value) { m_settings.lpfOffFreq = value; }
    double LpfOffFreqMax() const { return m_settings.lpfOffFreqMax; }
    void SetLpfOffFreqMax(double value) { m_settings.lpfOffFreqMax = value; }

    QSize sizeHint() const override { return QSize(360, 150); }

  Q_SIGNALS:
    // After a handle drag changed band `band` (mask 3: gain and frequency).
    void EventEqValueChanged(int band, int mask, double gain, double frequency);

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnThumbMoving(int id, int proposedLeft, int proposedTop, int currentLeft, int currentTop);
    void SetSetting(int& field, int value);
    void Relayout();
    void RedrawCurve();

    NvEQSettings m_settings;
    NvEQLayout m_layout;
    EqFrequencyTable m_table;
    std::unique_ptr<EqBandModel> m_model;   // reads m_table
    QList<QPointer<SMoveThumb>> m_adopted;  // handles already collected (children: owned by Qt)
};

}  // namespace ui

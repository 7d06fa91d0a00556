#pragma once
// CTuningHistory: undo and redo of the user's tuning, and whether the current sound still matches
// the selected effect or preset (the "modified" mark).
//
// It follows the workspace's StateChanged notices. Every user batch (a parameter change, an effect
// or preset switch, an EQ import) is a step holding, for the parameters it changed, their values
// before and after, and the current effect's name, flags and file when the batch changed them. A
// drag is one step: the controls open a gesture on press and close it on release, and every user
// batch in between joins the gesture's step; outside gestures, quick changes of the same parameters
// (a wheel spun over a knob) join the last step within a short window. Batches the card makes on
// its own are not steps; a step undone later still puts back what the user had before it, whatever
// the card changed since. Undo and redo go through the workspace's RestoreTuning: one batch and
// one flush to the card. The history keeps at most kMaxSteps steps (the oldest go first) and is
// cleared when the card is removed or a card's state is read for a new session.
//
// The mark compares the current values of the effect parameters with a reference: the values right
// after the last effect or preset switch, card effect switch or state read (or a save of the
// current effect, ResetBaseline). Steps carry that reference, so undoing a switch brings the old
// reference back with the old values.
//
// UI thread only, like the workspace (not owned; it must outlive the history).

#include <QElapsedTimer>
#include <QObject>
#include <array>
#include <deque>
#include <map>
#include <vector>

#include "core/model/ChangeSource.h"
#include "core/model/EffectRecord.h"

namespace k9 {

class CWorkSpace;

class CTuningHistory : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxSteps = 200;
    static constexpr int kDefaultMergeWindowMs = 600;

    explicit CTuningHistory(CWorkSpace& workSpace, QObject* parent = nullptr);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    int UndoCount() const { return int(m_undo.size()); }
    int RedoCount() const { return int(m_redo.size()); }
    // False when there is nothing to undo / redo.
    bool Undo();
    bool Redo();
    void Clear();

    // Between BeginGesture and EndGesture (nestable) every user batch is one step.
    void BeginGesture();
    void EndGesture();
    bool InGesture() const { return m_gestureDepth > 0; }
    class Gesture {
      public:
        explicit Gesture(CTuningHistory* history) : m_history(history) {
            if (m_history) m_history->BeginGesture();
        }
        ~Gesture() {
            if (m_history) m_history->EndGesture();
        }
        Gesture(const Gesture&) = delete;
        Gesture& operator=(const Gesture&) = delete;

      private:
        CTuningHistory* m_history;
    };

    // Window in which repeated changes of the same parameters outside a gesture join one step
    // (0: never).
    void SetMergeWindowMs(int ms) { m_mergeWindowMs = ms; }

    // True while an effect parameter differs from the reference.
    bool IsModified() const { return m_modified; }
    // The current values become the reference (the current effect was just saved).
    void ResetBaseline();

  Q_SIGNALS:
    // CanUndo / CanRedo may have changed.
    void Changed();
    void ModifiedChanged(bool modified);

  private:
    using Values = std::array<int32_t, EffectRecord::kValueCount>;
    struct Step {
        ChangeSource source = ChangeSource::kUser;
        std::map<int, int> before, after;  // the parameters the step changed
        EffectRecord identityBefore, identityAfter;
        Values baselineBefore{}, baselineAfter{};
        qint64 lastMs = 0;
        bool mergeable = true;
    };

    void OnStateChanged(ChangeSource source, const EffectRecord& before);
    void Record(ChangeSource source, const EffectRecord& before, const std::vector<int>& ids);
    bool CanJoin(const Step& last, ChangeSource source, const std::vector<int>& ids) const;
    void Apply(const Step& step, bool undo);
    // Drops the parameters the step left as they were; true when nothing is left to undo.
    static bool IsNoOp(Step& step);
    void UpdateModified();
    static bool SameIdentity(const EffectRecord& a, const EffectRecord& b);

    CWorkSpace& m_ws;
    std::deque<Step> m_undo;
    std::vector<Step> m_redo;
    int m_gestureDepth = 0;
    bool m_gestureHasStep = false;
    int m_mergeWindowMs = kDefaultMergeWindowMs;
    QElapsedTimer m_clock;
    Values m_baseline{};
    bool m_modified = false;
};

}  // namespace k9

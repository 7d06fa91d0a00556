/*
 * Turns the workspace's StateChanged batches into undo steps and replays them through
 * RestoreTuning, and keeps the reference values behind the modified mark. OnStateChanged finds the
 * changed ids and either records a step for user sources, moves the reference for card changes and
 * state reads, or only re-evaluates the mark. Record asks CanJoin whether the batch extends the
 * last step, which depends on the gesture depth and the merge clock. Undo and Redo move whole
 * steps between the two stacks and call Apply.
 */
#include "core/model/TuningHistory.h"

#include <algorithm>

#include "core/model/ParamTable.h"
#include "core/model/WorkSpace.h"

namespace k9 {

CTuningHistory::CTuningHistory(CWorkSpace& workSpace, QObject* parent) : QObject(parent), m_ws(workSpace) {
    m_clock.start();
    // The reference starts as the values at construction, so the mark starts clear.
    m_baseline = m_ws.CurrentState().values;
    connect(&m_ws, &CWorkSpace::StateChanged, this, &CTuningHistory::OnStateChanged);
    connect(&m_ws, &CWorkSpace::CardChanged, this, &CTuningHistory::Clear);
}

// Values are left out here: steps carry them per parameter, so this compares only what
// RestoreTuning puts back besides values.
bool CTuningHistory::SameIdentity(const EffectRecord& a, const EffectRecord& b) {
    return a.name == b.name && a.unlisted == b.unlisted && a.slot == b.slot && a.fileFlag == b.fileFlag &&
           a.filePath == b.filePath;
}

void CTuningHistory::OnStateChanged(ChangeSource source, const EffectRecord& before) {
    const EffectRecord& now = m_ws.CurrentState();
    std::vector<int> ids;
    for (int id = 0; id < kParamCount; ++id) {
        if (before.values[size_t(id)] != now.values[size_t(id)]) ids.push_back(id);
    }
    // Batches made by Undo and Redo themselves must not record steps or clear the redo stack; only
    // the mark is re-evaluated.
    if (source == ChangeSource::kHistory) {
        UpdateModified();
        return;
    }
    if (!IsUserChange(source)) {
        // The card's own changes end a run of quick changes: what follows is a new step.
        if (!m_undo.empty()) m_undo.back().mergeable = InGesture() && m_gestureHasStep;
        // A card-side change of the effect number, or a full state read, takes the current values
        // as the reference; other card changes leave it, so they can show as modified.
        const bool switched = std::find(ids.begin(), ids.end(), int(kParamEffectNumber)) != ids.end();
        if (source == ChangeSource::kStateRead || switched) m_baseline = now.values;
        UpdateModified();
        return;
    }
    // A rename of the current effect changes no value: nothing to undo.
    if (ids.empty()) return;
    Record(source, before, ids);
    // Only a user effect or preset switch moves the reference.
    if (source == ChangeSource::kEffect || source == ChangeSource::kPreset) m_baseline = now.values;
    // Written on every recorded batch, so a joined step ends with the reference after its last
    // batch, which Apply restores on redo.
    m_undo.back().baselineAfter = m_baseline;
    UpdateModified();
}

// Inside a gesture only the gesture's state decides, whatever the source or ids. Outside, both
// must be plain user batches within the window since the last step's latest batch, touching only
// ids the step already changed: with a 600 ms window, turning parameter 35 twice 300 ms apart
// joins; touching 35 and then 33 makes two steps.
bool CTuningHistory::CanJoin(const Step& last, ChangeSource source, const std::vector<int>& ids) const {
    if (InGesture()) return m_gestureHasStep;
    if (!last.mergeable || m_mergeWindowMs <= 0 || source != ChangeSource::kUser ||
        last.source != ChangeSource::kUser || m_clock.elapsed() - last.lastMs > m_mergeWindowMs) {
        return false;
    }
    return std::all_of(ids.begin(), ids.end(), [&](int id) { return last.after.count(id) != 0; });
}

void CTuningHistory::Record(ChangeSource source, const EffectRecord& before, const std::vector<int>& ids) {
    const EffectRecord& now = m_ws.CurrentState();
    // Any new user change ends the redo history.
    m_redo.clear();
    if (m_undo.empty() || !CanJoin(m_undo.back(), source, ids)) {
        if (!m_undo.empty()) m_undo.back().mergeable = false;
        Step step;
        step.source = source;
        step.identityBefore = before;
        // The step keeps the reference at its start for Apply to restore on undo.
        step.baselineBefore = m_baseline;
        m_undo.push_back(std::move(step));
        while (int(m_undo.size()) > kMaxSteps) m_undo.pop_front();
    }
    Step& step = m_undo.back();
    // A gesture that started with a plain change and went on to switch an effect is a switch.
    if (source != ChangeSource::kUser) step.source = source;
    for (int id : ids) {
        step.before.emplace(id, before.values[size_t(id)]);  // the first value before the step stays
        // after is overwritten by each joined batch, so a joined step runs from the first value to
        // the last.
        step.after[id] = now.values[size_t(id)];
    }
    step.identityAfter = now;
    step.lastMs = m_clock.elapsed();
    // Within a gesture the no-op check waits for EndGesture, since the drag may still move away
    // again.
    if (InGesture()) {
        m_gestureHasStep = true;
    } else if (IsNoOp(step)) {
        m_undo.pop_back();  // a switch clicked twice in quick succession
    }
    Q_EMIT Changed();
}

bool CTuningHistory::IsNoOp(Step& step) {
    // Every id in before is also in after, since Record fills both together. With before {35:10,
    // 33:4} and after {35:10, 33:6}, only 33 is left.
    std::erase_if(step.before, [&](const auto& e) { return step.after.at(e.first) == e.second; });
    std::erase_if(step.after, [&](const auto& e) { return step.before.count(e.first) == 0; });
    // A step that left every value unchanged but changed the effect's name, flags or file is kept.
    return step.after.empty() && SameIdentity(step.identityBefore, step.identityAfter);
}

void CTuningHistory::BeginGesture() {
    // Only the outermost Begin resets the flag, so a nested gesture continues the outer gesture's
    // step.
    if (m_gestureDepth++ == 0) m_gestureHasStep = false;
}

void CTuningHistory::EndGesture() {
    // An unmatched End is ignored, and inner Ends only lower the depth.
    if (m_gestureDepth == 0 || --m_gestureDepth > 0) return;
    if (m_gestureHasStep && !m_undo.empty()) {
        Step& step = m_undo.back();
        step.mergeable = false;
        // A drag that came back to where it started changed nothing.
        if (IsNoOp(step)) {
            m_undo.pop_back();
            Q_EMIT Changed();
        }
    }
    m_gestureHasStep = false;
}

bool CTuningHistory::Undo() {
    if (m_undo.empty()) return false;
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    // A still-open gesture then starts a new step instead of joining the one just undone.
    m_gestureHasStep = false;
    // Once redone, the step must not absorb later quick changes.
    step.mergeable = false;
    Apply(step, true);
    m_redo.push_back(std::move(step));
    Q_EMIT Changed();
    return true;
}

bool CTuningHistory::Redo() {
    if (m_redo.empty()) return false;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    m_gestureHasStep = false;
    Apply(step, false);
    m_undo.push_back(std::move(step));
    Q_EMIT Changed();
    return true;
}

void CTuningHistory::Apply(const Step& step, bool undo) {
    // The reference moves back only with a step that moved it: one taken by a card effect switch
    // since then stays.
    if (step.baselineBefore != step.baselineAfter)
        m_baseline = undo ? step.baselineBefore : step.baselineAfter;
    // Identity is passed only when the step changed it, so undoing a plain knob step keeps
    // whatever name the card has set since.
    const bool identity = !SameIdentity(step.identityBefore, step.identityAfter);
    // Undo writes the before map and redo the after map; both touch only the step's own
    // parameters.
    m_ws.RestoreTuning(undo ? step.before : step.after,
                       identity ? (undo ? &step.identityBefore : &step.identityAfter) : nullptr);
    UpdateModified();
}

void CTuningHistory::Clear() {
    m_undo.clear();
    m_redo.clear();
    m_gestureHasStep = false;
    m_baseline = m_ws.CurrentState().values;
    UpdateModified();
    Q_EMIT Changed();
}

void CTuningHistory::ResetBaseline() {
    m_baseline = m_ws.CurrentState().values;
    UpdateModified();
}

void CTuningHistory::UpdateModified() {
    bool modified = false;
    const EffectRecord& now = m_ws.CurrentState();
    for (const ParamDef& def : m_ws.Definitions()) {
        // Only effect parameters count. ModifiedChanged is emitted only when the result flips.
        if (def.effect != 0 && now.values[def.id] != m_baseline[def.id]) modified = true;
    }
    if (modified == m_modified) return;
    m_modified = modified;
    Q_EMIT ModifiedChanged(modified);
}

}  // namespace k9

/*
 * Holds the constant tables of the parameters, the control groups, the built-in group presets and
 * the built-in card effects, and hands them out through accessor functions. The built-in effects
 * are assembled from two smaller tables, one of values shared by all effects and one of columns
 * that differ per effect. They are then cached in a function-local static. Presets are filtered by
 * group number on each call and copied into fresh PresetRecord values.
 */
#include "core/model/ParamTable.h"

#include <QString>

namespace k9 {

namespace {

using K = ControlKind;
constexpr const char* kD = "%d";
// Parameters use either an integer display or one decimal place for the scaled EQ bands. For
// example, EQ raw 12 at scale 0.1 and offset -12 is shown as "-10.8".
constexpr const char* kF = "%0.1f";

// clang-format off
// id, name, kind, min, max, scale, format, options, initial, effect, refresh, wire, combined, offset
constexpr std::array<ParamDef, kParamCount> kParams = {{
    {0, "话筒音量", K::kSlider, 0, 9, 1.0f, kD, "", 6, 0, 1, 1, 0, 0},
    {1, "外接伴奏音量", K::kSlider, 0, 9, 1.0f, kD, "", 6, 0, 1, 1, 0, 0},
    {2, "电脑伴奏音量", K::kSlider, 0, 9, 1.0f, kD, "", 6, 0, 1, 1, 0, 0},
    {3, "降噪等级", K::kSlider, 0, 87, 1.0f, kD, "", 70, 0, 1, 1, 0, -90},
    {4, "音效编号", K::kUnbound, 0, 22, 1.0f, kD, "", 1, 1, 0, 1, 0, 0},
    {5, "话筒静音", K::kSwitch, 0, 1, 1.0f, kD, "", 0, 0, 1, 1, 0, 0},
    {6, "话筒+10dB", K::kSwitch, 0, 1, 1.0f, kD, "", 1, 0, 1, 1, 0, 0},
    {7, "伴奏+10dB", K::kSwitch, 0, 1, 1.0f, kD, "", 0, 0, 1, 1, 0, 0},
    {8, "监听开关", K::kSwitch, 0, 1, 1.0f, kD, "", 0, 0, 1, 1, 0, 0},
    {9, "一键原声", K::kSwitch, 0, 1, 1.0f, kD, "", 0, 0, 0, 1, 0, 0},
    {10, "一键内放", K::kSwitch, 0, 1, 1.0f, kD, "", 0, 0, 1, 1, 0, 0},
    {11, "一键降噪", K::kSwitch, 0, 1, 1.0f, kD, "", 0, 0, 1, 1, 0, 0},
    {12, "消原声", K::kSwitch, 0, 1, 1.0f, kD, "", 0, 0, 1, 1, 0, 0},
    {13, "激励器_低音", K::kSlider, 0, 200, 1.0f, kD, "", 100, 0, 0, 1, 0, 0},
    {14, "激励器_高音", K::kSlider, 0, 200, 1.0f, kD, "", 100, 0, 0, 1, 0, 0},
    {15, "EQ_1", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {16, "EQ_2", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {17, "EQ_3", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {18, "EQ_4", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {19, "EQ_5", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {20, "EQ_6", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {21, "EQ_7", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {22, "EQ_8", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {23, "EQ_9", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    {24, "EQ_10", K::kSlider, 0, 240, 0.1f, kF, "", 12, 1, 1, 1, 0, -12},
    // The ducking switch starts at 60 although its range is 0…1: a switch shows non-zero as on.
    {25, "闪避开关", K::kSwitch, 0, 1, 1.0f, kD, "", 60, 0, 1, 1, 0, 0},
    {26, "动态处理器_阈值", K::kSlider, 0, 100, 1.0f, kD, "", 60, 0, 0, 1, 0, 0},
    {27, "动态处理器_比率A压限", K::kSlider, 0, 100, 1.0f, kD, "", 60, 0, 0, 1, 0, 0},
    {28, "动态处理器_释放", K::kSlider, 0, 255, 1.0f, kD, "", 120, 0, 0, 1, 0, 0},
    {29, "变声开关", K::kSwitch, 0, 1, 1.0f, kD, "", 1, 1, 0, 1, 0, 0},
    {30, "变声音量", K::kSlider, 0, 100, 1.0f, kD, "", 0, 1, 1, 1, 0, 0},
    {31, "变声等级", K::kSlider, 0, 250, 1.0f, kD, "", 125, 1, 1, 1, 0, -125},
    {32, "电音开关", K::kSwitch, 0, 1, 1.0f, kD, "", 1, 0, 0, 1, 0, 0},
    {33, "音阶", K::kRadio, 0, 1, 1.0f, kD, "大调[#]小调", 0, 1, 1, 1, 0, 0},
    {34, "基调", K::kRadio, 0, 11, 1.0f, kD, "C[#]Db[#]D[#]Eb[#]E[#]F[#]Gb[#]G[#]Ab[#]A[#]Bb[#]B", 0, 1, 1, 1, 0,
     0},
    {35, "混响开关", K::kSwitch, 0, 1, 1.0f, kD, "", 1, 1, 0, 1, 0, 0},
    {36, "混响音量", K::kSlider, 0, 100, 1.0f, kD, "", 100, 1, 1, 1, 0, 0},
    {37, "混响早期反射", K::kSlider, 0, 100, 1.0f, kD, "", 10, 0, 0, 1, 0, 0},
    {38, "混响比例", K::kSlider, 0, 100, 1.0f, kD, "", 100, 1, 1, 1, 0, 0},
    {39, "空间广度", K::kSlider, 0, 100, 1.0f, kD, "", 10, 0, 0, 1, 0, 0},
    {40, "混响扩展程度", K::kSlider, 0, 100, 1.0f, kD, "", 100, 0, 0, 1, 0, 0},
    {41, "混响时长", K::kSlider, 0, 60, 100.0f, kD, "", 15, 1, 1, 1, 0, 0},
    {42, "混响预延迟量", K::kSlider, 0, 160, 1.0f, kD, "", 7, 1, 1, 1, 0, 0},
    {43, "混响输出音量", K::kSlider, 0, 100, 1.0f, kD, "", 28, 0, 0, 1, 0, 0},
}};

// Each row holds a name, a list of parameter ids and a number, and that number equals how many ids
// the row lists.
constexpr std::array<ParamGroup, kGroupCount> kGroups = {{
    {"调音台", {0, 1, 3}, 3},
    {"均衡", {15, 16, 17, 18, 19, 20, 21, 22, 23, 24}, 10},
    {"混响", {35, 36, 38, 41, 42}, 5},
    {"变声", {29, 30, 31}, 3},
    {"电音", {32, 33, 34}, 3},
}};

// values has room for ten raw values, and count says how many of them are used.
struct BuiltinPreset {
    int group;
    const char* name;
    std::array<int32_t, 10> values;
    int count;
};

// Rows are selected by their group number and keep their listed order. The value count of each row
// matches the id count of the kGroups row at the same position; for example, group 1 (均衡) lists
// ten ids and its presets carry ten values.
constexpr BuiltinPreset kPresets[] = {
    {0, "恢复默认", {6, 6, 65}, 3},
    {1, "恢复默认", {120, 120, 120, 120, 120, 120, 120, 120, 120, 120}, 10},
    {1, "明亮", {63, 110, 103, 108, 106, 135, 124, 156, 137, 83}, 10},
    {1, "磁性", {75, 133, 127, 129, 87, 141, 128, 112, 197, 122}, 10},
    {1, "温暖", {68, 115, 143, 112, 105, 129, 109, 99, 110, 70}, 10},
    {1, "大众", {63, 110, 107, 126, 135, 159, 134, 118, 104, 98}, 10},
    {1, "动圈麦", {90, 120, 110, 80, 140, 150, 130, 120, 100, 100}, 10},
    {1, "动圈麦2", {110, 120, 110, 140, 170, 200, 230, 210, 150, 140}, 10},
    {2, "恢复默认", {1, 9, 99, 6, 7}, 5},
    {2, "专业歌手", {1, 70, 100, 17, 39}, 5},
    {2, "业余歌手", {1, 100, 65, 26, 7}, 5},
    {2, "现场表演", {1, 100, 50, 26, 65}, 5},
    {2, "说唱表演", {1, 61, 93, 19, 0}, 5},
    {2, "歌手1", {1, 23, 46, 17, 33}, 5},
    {2, "歌手2", {1, 44, 85, 17, 62}, 5},
    {2, "歌手3", {1, 44, 85, 13, 38}, 5},
    {3, "恢复默认", {1, 0, 12}, 3},
    {3, "娃娃音", {1, 100, 248}, 3},
    {3, "魔兽音", {1, 100, 9}, 3},
    {3, "男变女", {1, 100, 195}, 3},
    {3, "女变男", {1, 100, 43}, 3},
    // Eight values for a group of three parameters: applying it is refused by the count check.
    {4, "回荡", {1, 14, 13, 100, 63, 10, 28, 15}, 8},
};

// The columns that differ between the built-in effects, by parameter id.
constexpr std::array<int, 24> kEffectColumns = {2,  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                                24, 29, 31, 32, 35, 36, 37, 38, 39, 40, 41, 42};
// values[c] is the raw value of parameter kEffectColumns[c]. For example, column 14 of 男变女 is
// parameter 31 with 210, and column 13 turns parameter 29 on with 1.
struct BuiltinEffect {
    const char* name;
    std::array<int32_t, 24> values;
};
constexpr std::array<BuiltinEffect, kCardEffectCount> kEffects = {{
    {"聊天", {6, 80, 115, 142, 100, 120, 122, 120, 98, 118, 120, 120, 120, 0, 125, 0, 0, 62, 2, 100, 74, 66, 12, 24}},
    {"K歌", {6, 138, 107, 128, 96, 138, 93, 174, 103, 109, 120, 120, 137, 0, 125, 0, 1, 62, 2, 100, 74, 66, 12, 24}},
    {"喊麦", {6, 180, 130, 120, 170, 120, 135, 57, 71, 62, 120, 120, 120, 0, 125, 0, 1, 70, 31, 30, 41, 72, 12, 20}},
    {"男变女", {6, 100, 100, 142, 100, 120, 122, 120, 98, 118, 120, 120, 120, 1, 210, 0, 0, 62, 2, 100, 74, 66, 12, 24}},
    {"女变男", {6, 95, 100, 142, 100, 120, 122, 120, 98, 118, 120, 120, 120, 1, 50, 0, 0, 62, 2, 100, 74, 66, 12, 24}},
    {"电话音", {6, 100, 100, 120, 120, 120, 120, 130, 159, 188, 177, 110, 120, 0, 125, 0, 0, 62, 2, 100, 74, 66, 12, 24}},
    {"娃娃音", {6, 100, 100, 142, 100, 120, 122, 120, 98, 118, 120, 120, 120, 1, 250, 0, 0, 62, 2, 100, 74, 66, 12, 24}},
    {"电音", {6, 100, 125, 142, 100, 120, 122, 120, 98, 118, 120, 120, 120, 0, 125, 1, 1, 55, 0, 49, 84, 58, 18, 7}},
    {"听湿录干", {70, 100, 100, 120, 120, 120, 120, 103, 120, 152, 120, 99, 120, 0, 125, 0, 1, 55, 9, 20, 91, 35, 24, 50}},
    {"自定义1", {6, 100, 100, 142, 100, 120, 122, 120, 98, 118, 120, 120, 120, 0, 125, 0, 1, 75, 1, 20, 69, 83, 22, 7}},
    {"自定义2", {6, 100, 140, 142, 100, 120, 122, 120, 98, 118, 120, 120, 120, 0, 125, 0, 1, 100, 0, 10, 80, 57, 15, 63}},
    {"自定义3", {6, 50, 110, 142, 100, 120, 122, 120, 98, 118, 120, 120, 120, 0, 125, 0, 1, 68, 3, 50, 89, 66, 23, 22}},
}};

// The columns that are the same in all twelve built-in effects (44…63 stay 0).
constexpr std::pair<int, int32_t> kEffectCommon[] = {
    {0, 6},  {1, 6},  {3, 70},  {5, 0},   {6, 0},   {7, 0},   {8, 0},  {9, 0},  {10, 0}, {11, 0},
    {12, 0}, {25, 0}, {26, 63}, {27, 60}, {28, 50}, {30, 100}, {33, 1}, {34, 0}, {43, 65},
};

// clang-format on

std::vector<EffectRecord> BuildEffects() {
    std::vector<EffectRecord> out;
    for (int n = 0; n < kCardEffectCount; ++n) {
        EffectRecord r;
        // Together the two tables set every id from 0 to 43 except 4, each exactly once. Ids 44…63
        // keep the zero of a fresh record.
        for (const auto& [id, v] : kEffectCommon) r.values[id] = v;
        // n is the effect's index in kEffects, so the first effect, 聊天, gets number 0.
        r.values[kParamEffectNumber] = n;
        for (size_t c = 0; c < kEffectColumns.size(); ++c)
            r.values[kEffectColumns[c]] = kEffects[n].values[c];
        r.SetName(QString::fromUtf8(kEffects[n].name));
        out.push_back(r);
    }
    return out;
}

}  // namespace

// The accessors return references to constexpr arrays with static storage, so these references
// stay valid for the whole run of the program.
const std::array<ParamDef, kParamCount>& ParamTable() { return kParams; }

const std::array<ParamGroup, kGroupCount>& GroupTable() { return kGroups; }

// Looks up a fixed number for each of groups 0…3; for example, group 2 gives 8. Group 4 and any
// number outside 0…3 give -1.
int CustomPresetBase(int group) {
    constexpr int kBase[] = {0, 7, 8, 5};
    return group >= 0 && group < 4 ? kBase[group] : -1;
}

// Builds new records on every call, in table order, so a caller may change them freely. A group
// number with no rows, such as 9, gives an empty vector. Only the first count values of a row are
// copied.
std::vector<PresetRecord> BuiltinPresets(int group) {
    std::vector<PresetRecord> out;
    for (const BuiltinPreset& p : kPresets) {
        if (p.group != group) continue;
        PresetRecord r;
        r.SetName(QString::fromUtf8(p.name));
        for (int i = 0; i < p.count; ++i) r.values[i] = p.values[i];
        r.count = p.count;
        out.push_back(r);
    }
    return out;
}

// The vector is built on the first call; C++ makes that static initialisation happen once even
// when threads race. Every later call returns the same vector.
const std::vector<EffectRecord>& BuiltinEffects() {
    static const std::vector<EffectRecord> effects = BuildEffects();
    return effects;
}

}  // namespace k9

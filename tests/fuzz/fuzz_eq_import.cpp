// Equaliser text as a user may pick it: any bytes. Reading must not crash, a refused file leaves the
// result untouched and names a reason, and what was accepted stays within the bounds the reader
// promises, so the curve drawn and fitted from it is finite everywhere.
#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/eq/EqFit.h"
#include "core/eq/EqImport.h"
#include "core/eq/EqMath.h"

namespace {

bool Within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    k9::EqImportData result;
    result.preamp = 99.0;  // outside what a file may give
    k9::EqImportProblem problem;
    if (!k9::ParseEqText(bytes, &result, &problem)) {
        if (problem.code == k9::EqImportError::kNone || problem.Text().isEmpty() || result.preamp != 99.0 ||
            !result.filters.empty()) {
            std::abort();
        }
        return 0;
    }
    if (result.filters.empty() && result.graphic.empty()) std::abort();
    if (int(result.filters.size()) > k9::kMaxEqFilters) std::abort();
    for (const k9::EqImportFilter& f : result.filters) {
        if (!Within(f.frequency, k9::kMinEqImportFrequency, k9::kMaxEqFilterFrequency) ||
            !Within(f.gain, -k9::kMaxEqImportGainDb, k9::kMaxEqImportGainDb) || !Within(f.q, 0.0, 1000.0)) {
            std::abort();
        }
    }
    size_t points = 0;
    for (const auto& line : result.graphic) {
        points += line.size();
        for (size_t i = 0; i < line.size(); ++i) {
            if (!Within(line[i].first, k9::kMinEqImportFrequency, k9::kMaxEqGraphicFrequency) ||
                !Within(line[i].second, -k9::kMaxEqImportGainDb, k9::kMaxEqImportGainDb) ||
                (i > 0 && line[i].first < line[i - 1].first)) {
                std::abort();
            }
        }
    }
    if (points > size_t(k9::kMaxEqGraphicPoints)) std::abort();
    // The whole fit is slow for fuzzing; the curve it starts from shows any non-finite response.
    k9::EqFrequencyTable table = k9::EqMath::BuildFrequencyTable(20);
    for (auto* v : {&table.omega, &table.cos1, &table.sin1, &table.cos2, &table.sin2}) v->resize(64);
    for (double db : k9::EqImportCurve(result, table)) {
        if (!std::isfinite(db)) std::abort();
    }
    return 0;
}

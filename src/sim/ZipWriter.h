#pragma once
// A minimal ZIP writer (stored entries, no compression) for the simulated service's firmware
// packages, test fixtures and fuzz seeds. An entry may declare a size other than its data, to
// build the damaged archives the package reader must refuse. Pure functions; any thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace k9::sim {

struct ZipEntry {
    QString name;
    QByteArray data;
    int64_t declaredSize = -1;  // -1: the data's size
};

QByteArray MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace k9::sim

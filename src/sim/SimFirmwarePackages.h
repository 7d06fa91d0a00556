#pragma once
// Firmware packages of the simulated service: a valid one for the simulated card (hardware 1.0)
// and the broken ones the package reader must refuse. Pure functions; any thread.

#include <QByteArray>
#include <QString>

namespace k9::sim {

enum class FirmwarePackageKind {
    kValid,                // Hardware1.0 → firmware 2.2, one step "L2.2", one flash step at 0x8000
    kMissingSteps,         // no steps.xml entry
    kUpperCaseSteps,       // valid, the entry named "STEPS.XML"
    kStepsElementLower,    // the <Steps> element spelled <steps>
    kCount0,               // Steps Count="0"
    kCount11,              // Steps Count="11"
    kBadHardwareVer,       // Steps HardwareVer="X1.0"
    kMissingFlashOptions,  // no <flashOptions>
    kHugeEntry,            // the firmware image declares 3 GB
    kNotZip,               // not an archive at all
};

// The steps file of a package: `version` the package version, `stepConditions` the NeedVersion
// of each firmware step (Step1 … StepN), all for hardware `hardware`.
QByteArray MakeStepsXml(const QString& version, const QStringList& stepConditions,
                        const QString& hardware = QStringLiteral("1.0"));
// A package with that steps file and an image per step and one flash image.
QByteArray MakeFirmwarePackage(const QString& version, const QStringList& stepConditions,
                               const QString& stepsEntryName = QStringLiteral("steps.xml"));
QByteArray MakeFirmwarePackage(FirmwarePackageKind kind);

}  // namespace k9::sim

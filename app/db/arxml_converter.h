#pragma once

// Runs the external ARXML-to-DBC converter that the application carries as an asset.

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace brenox::app {

struct ConverterSetup {
    // The bundled program (a resource or a file); empty or missing: none is bundled.
    QString source;
    // The application support folder: the program is copied there once and run from there.
    QString supportFolder;
};
// The platform's bundled program and the application support folder.
ConverterSetup defaultConverterSetup();

struct ConversionResult {
    QStringList dbcs;  // the DBC files produced beside the ARXML
    QString error;     // what went wrong, for the user; empty with a result
};

// Converts `arxml`; `done` gets the DBC files produced beside it, or no files and the reason
// (the converter's own message, or what is missing to run it). Runs asynchronously; nothing is
// called once `context` is gone.
void runArxmlConverter(const QString& arxml, const ConverterSetup& setup, QObject* context,
                       std::function<void(const ConversionResult&)> done);

}  // namespace brenox::app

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

// Converts `arxml`; `done` gets the DBC files produced beside it (empty on any failure, also
// when no converter is bundled). Runs asynchronously; nothing is called once `context` is gone.
void runArxmlConverter(const QString& arxml, const ConverterSetup& setup, QObject* context,
                       std::function<void(const QStringList&)> done);

}  // namespace brenox::app

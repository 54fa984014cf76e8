#include "db/arxml_converter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "brenox/db/database_import.h"
#include "brenox/util/console.h"

namespace brenox::app {

namespace {

db::ConverterPlatform hostConverterPlatform() {
#if defined(Q_OS_WIN)
    return db::ConverterPlatform::Windows;
#elif defined(Q_OS_MACOS)
    return db::ConverterPlatform::MacOS;
#elif defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    return db::ConverterPlatform::Linux;
#else
    return db::ConverterPlatform::Other;
#endif
}

// The program in the support folder, copied there when missing; empty on failure.
QString installedProgram(const ConverterSetup& setup) {
    if (setup.source.isEmpty() || !QFileInfo::exists(setup.source)) {
        util::consoleLine("ARXML import: no converter program is bundled with this build");
        return {};
    }
    QDir().mkpath(setup.supportFolder);
    const QString program = QDir(setup.supportFolder).filePath(QFileInfo(setup.source).fileName());
    if (!QFileInfo::exists(program) && !QFile::copy(setup.source, program)) {
        util::consoleLine("ARXML import: cannot copy the converter to " + program.toStdString());
        return {};
    }
#if !defined(Q_OS_WIN)
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
#endif
    return program;
}

}  // namespace

ConverterSetup defaultConverterSetup() {
    ConverterSetup setup;
    if (auto asset = db::converterAssetName(hostConverterPlatform()))
        setup.source = ":/" + QString::fromUtf8(asset->data(), int(asset->size()));
    setup.supportFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return setup;
}

void runArxmlConverter(const QString& arxml, const ConverterSetup& setup, QObject* context,
                       std::function<void(const QStringList&)> done) {
    const QString program = installedProgram(setup);
    if (program.isEmpty()) return done({});
    const std::filesystem::path source = arxml.toStdString();
    const auto target = db::arxmlTargetPath(source);
    std::error_code ec;
    std::filesystem::remove(target, ec);
    QStringList args;
    for (const auto& a : db::converterArguments(source, target)) args << QString::fromStdString(a);

    auto* process = new QProcess(context);
    auto answered = std::make_shared<bool>(false);
    auto answer = [process, answered, done](const QStringList& paths) {
        if (*answered) return;
        *answered = true;
        process->deleteLater();
        done(paths);
    };
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [answer, program](QProcess::ProcessError e) {
                         if (e != QProcess::FailedToStart) return;
                         util::consoleLine("ARXML import: cannot start " + program.toStdString());
                         answer({});
                     });
    QObject::connect(process, &QProcess::finished, context,
                     [answer, source](int, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit) return answer({});
                         QStringList paths;
                         for (const auto& p : db::collectConvertedDbcs(source))
                             paths << QString::fromStdString(p.string());
                         answer(paths);
                     });
    process->start(program, args);
}

}  // namespace brenox::app

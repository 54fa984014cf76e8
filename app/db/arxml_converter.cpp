/*
 * Runs the bundled converter as a child process and turns its end into one ConversionResult. The
 * program is first copied to the support folder, since a Qt resource path cannot be executed in
 * place. If that fails, `done` is called before runArxmlConverter returns; later results come from
 * the process signals. A failure is written to the console and handed over as a reason without
 * files.
 */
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

// Qt defines Q_OS_LINUX on Android as well, so Android is excluded explicitly and ends up as
// Other.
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

// The program in the support folder, copied there when missing; empty on failure with the
// reason in `error`.
QString installedProgram(const ConverterSetup& setup, QString& error) {
    if (setup.source.isEmpty() || !QFileInfo::exists(setup.source)) {
        error = QStringLiteral("no ARXML converter is bundled for this platform; convert the "
                               "file to DBC with another tool and import the DBC");
        return {};
    }
    QDir().mkpath(setup.supportFolder);
    const QString program = QDir(setup.supportFolder).filePath(QFileInfo(setup.source).fileName());
    // A copy that is already there is reused without being compared with the source.
    if (!QFileInfo::exists(program) && !QFile::copy(setup.source, program)) {
        error = "cannot copy the converter to " + program;
        return {};
    }
#if !defined(Q_OS_WIN)
    // A file copied out of a Qt resource lacks the execute bit. It is added on each run, which
    // also covers a copy made earlier.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
#endif
    return program;
}

// The end of the converter's error output: a damaged file can make a long message.
QString converterMessage(QByteArray err, int code) {
    QString text = QString::fromUtf8(err).trimmed();
    constexpr int kMax = 600;
    // Keeps the tail: a message of 1000 characters becomes "..." plus its last 600.
    if (text.size() > kMax) text = "..." + text.right(kMax);
    if (text.isEmpty()) text = QStringLiteral("the converter ended with code %1").arg(code);
    return text;
}

void report(const QString& error) {
    util::consoleLine("ARXML import: " + error.toStdString());
}

}  // namespace

ConverterSetup defaultConverterSetup() {
    ConverterSetup setup;
    // Without an asset for the platform the source stays empty, which installedProgram turns into
    // the "no ARXML converter" message.
    if (auto asset = db::converterAssetName(hostConverterPlatform()))
        setup.source = ":/" + QString::fromUtf8(asset->data(), int(asset->size()));
    setup.supportFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return setup;
}

void runArxmlConverter(const QString& arxml, const ConverterSetup& setup, QObject* context,
                       std::function<void(const ConversionResult&)> done) {
    QString error;
    const QString program = installedProgram(setup, error);
    if (program.isEmpty()) {
        report(error);
        return done({{}, error});
    }
    const std::filesystem::path source = arxml.toStdString();
    const auto target = db::arxmlTargetPath(source);
    std::error_code ec;
    // Keeps a file left at this path by an earlier run from passing as the new output. The error
    // code overload does not throw, and a missing file is no problem.
    std::filesystem::remove(target, ec);
    QStringList args;
    for (const auto& a : db::converterArguments(source, target)) args << QString::fromStdString(a);

    // As the parent, `context` takes the process with it when destroyed; as the receiver, it also
    // ends the connections below.
    auto* process = new QProcess(context);
    // Discarded so that it does not pile up in memory; the error output stays readable for the
    // failure message.
    process->setStandardOutputFile(QProcess::nullDevice());
    // Both handlers hold their own copy of `answer`, so the flag is shared to keep `done` to one
    // call.
    auto answered = std::make_shared<bool>(false);
    auto answer = [process, answered, done](const ConversionResult& result) {
        if (*answered) return;
        *answered = true;
        // Deferred because this runs inside a signal of the process itself.
        process->deleteLater();
        if (!result.error.isEmpty()) report(result.error);
        done(result);
    };
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [answer, program](QProcess::ProcessError e) {
                         // Other errors are left to the finished handler: a crash, for instance,
                         // also emits finished. A process that failed to start does not, so it
                         // must be answered here.
                         if (e != QProcess::FailedToStart) return;
                         answer({{},
                                 "cannot start the converter " + program +
                                     " (it needs /usr/bin/python3: apt install python3)"});
                     });
    QObject::connect(process, &QProcess::finished, context,
                     [answer, source, process](int code, QProcess::ExitStatus status) {
                         // Checked first, because the exit code means nothing after a crash.
                         if (status != QProcess::NormalExit)
                             return answer({{}, QStringLiteral("the converter stopped")});
                         if (code != 0)
                             return answer(
                                 {{}, converterMessage(process->readAllStandardError(), code)});
                         ConversionResult result;
                         for (const auto& p : db::collectConvertedDbcs(source))
                             result.dbcs << QString::fromStdString(p.string());
                         // Exit code 0 is not enough: without a DBC file the conversion still
                         // counts as failed.
                         if (result.dbcs.isEmpty())
                             result.error = QStringLiteral("the converter wrote no DBC file");
                         answer(result);
                     });
    // Started after both connections exist, as a failed start may be signalled during this call.
    process->start(program, args);
}

}  // namespace brenox::app

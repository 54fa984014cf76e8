#include "widgets/file_browser.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace brenox::app {

FileBrowserCommand fileBrowserCommand(const QString& path) {
#if defined(Q_OS_LINUX)
    if (!QStandardPaths::findExecutable("nautilus").isEmpty())
        return {"nautilus", {"--browser", path}};
    return {};
#elif defined(Q_OS_MACOS)
    return {"open", {path}};
#else
    Q_UNUSED(path);
    return {};
#endif
}

void getFilePath(const QString& path) {
    FileBrowserCommand c = fileBrowserCommand(path);
    if (!c.program.isEmpty()) {
        QProcess::startDetached(c.program, c.arguments, QFileInfo(path).absolutePath());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace brenox::app

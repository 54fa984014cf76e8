/*
 * Shows a path in the desktop's file manager, with a fallback at each step: a known program first,
 * then Qt's own URL opening, then a message with the path.
 */
#include "widgets/file_browser.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include "widgets/show_toast.h"

namespace brenox::app {

// An empty program means no known command; getFilePath then turns to QDesktopServices.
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
    // The program starts in the folder that holds the path: for "/data/work" that is "/data".
    FileBrowserCommand c = fileBrowserCommand(path);
    bool opened = !c.program.isEmpty() ? QProcess::startDetached(c.program, c.arguments,
                                                                 QFileInfo(path).absolutePath())
                                       : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // A desktop without a file manager: the user still learns where the folder is.
    if (!opened)
        if (QWidget* w = QApplication::activeWindow())
            showSnack(w, QStringLiteral("No file manager found. The work folder is ") + path, 10,
                      path);
}

}  // namespace brenox::app

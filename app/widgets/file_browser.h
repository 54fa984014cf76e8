#pragma once

#include <QString>
#include <QStringList>

namespace brenox::app {

// The program and arguments that open `path` in the file browser, or an empty program when the
// desktop's default handler must be used instead.
struct FileBrowserCommand {
    QString program;
    QStringList arguments;
};
FileBrowserCommand fileBrowserCommand(const QString& path);

// Opens a folder in the system's file browser, started with an argument list (never a shell
// line); without "nautilus" the desktop's default handler opens it.
void getFilePath(const QString& path);

}  // namespace brenox::app

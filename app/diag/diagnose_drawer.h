#pragma once

// The home page's side panel "Diagnose Window : ": the coding screens listed in "drawerName",
// opened with a tap, added, renamed (with their file) and removed (the file stays), and the
// files of "Diagnose_Files" taken in. Closing a coding screen sends what it hands back.

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QListWidget;
class QToolButton;
class QPushButton;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class ParameterDiagnose;
class StandartDiagnoseScreen;

class DiagnoseDrawer : public QFrame {
    Q_OBJECT
public:
    DiagnoseDrawer(ParameterDiagnose* diag, settings::SettingsStore& store, QWidget* parent);

    const QStringList& names() const { return names_; }
    bool deleteMode() const { return deleteMode_; }
    QListWidget* list() const { return list_; }
    QToolButton* modeButton() const { return mode_; }
    QPushButton* importButton() const { return import_; }
    QToolButton* addButton() const { return add_; }
    // The coding screen while open.
    StandartDiagnoseScreen* screen() const;

    void setDeleteMode(bool on);
    void importFromFolder();
    void addName(const QString& name);
    void renameEntry(int row, const QString& name);
    // Open mode: the edit dialog; delete mode: removes the entry.
    void entryButton(int row);
    // Opens the coding screen of the entry (or says that its file is corrupted).
    StandartDiagnoseScreen* buildCodingParameter(const QString& name);

Q_SIGNALS:
    void closeRequested();

private:
    void refresh();
    void store();
    void toast(const QString& text);

    ParameterDiagnose* diag_;
    settings::SettingsStore& store_;
    QStringList names_;
    bool deleteMode_ = false;
    QListWidget* list_;
    QToolButton* mode_;
    QPushButton* import_;
    QToolButton* add_;
    QPointer<StandartDiagnoseScreen> screen_;
};

}  // namespace brenox::app

#pragma once

// The coding screen: one device's parameter memory, described by "Diagnose_Files/<name>.json",
// read with one service, shown as a grid of named bit fields, edited and written back. The
// rules live in diag::StandartDiagnoseScreenState; this draws them and watches the file, so a
// change made with an editor shows at once.

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <vector>

#include "brenox/diag/coding_params.h"

class QCheckBox;
class QFileSystemWatcher;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class QWidget;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class ParameterDiagnose;
class HoldButton;

class StandartDiagnoseScreen : public QDialog {
    Q_OBJECT
public:
    static constexpr int kZoomSteps[] = {1, 2, 4, 8, 12, 16};
    // How long "read All" waits for the device's whole answer.
    static constexpr int kReadAllTimeoutMs = 5000;

    // Creates the folder and the file when missing.
    StandartDiagnoseScreen(const QString& name, ParameterDiagnose* diag,
                           settings::SettingsStore& store, QWidget* parent);

    static QString pathOf(settings::SettingsStore& store, const QString& name);

    const diag::StandartDiagnoseScreenState& state() const { return state_; }
    QString path() const { return path_; }
    QLineEdit* valueField(int index) const;
    QWidget* tile(int index) const;
    int tileCount() const { return int(fields_.size()); }
    QCheckBox* formatSwitch() const { return format_; }
    QPushButton* readAllButton() const { return readAll_; }
    QPushButton* writeAllButton() const { return writeAll_; }
    QPushButton* saveButton() const { return save_; }
    HoldButton* loadButton() const { return load_; }
    QLineEdit* readDid() const { return readDid_; }
    QLineEdit* writeDid() const { return writeDid_; }
    int tilesPerRow() const { return perRow_; }
    QSlider* zoomSlider() const { return zoom_; }

    void saveAllToDisc();
    // Re-reads the file; `onChange` picks the toast of a change seen by the watcher.
    void load_againFromdisk(bool onChange = false);
    void readAll();
    void writeAll();
    void setHexFormat(bool hex);
    void setTilesPerRow(int n);

Q_SIGNALS:
    // When the screen closes: the write packages of values edited but not written (none when
    // nothing is pending), for the drawer entry to send.
    void closedWith(const std::vector<brenox::diag::CodingCommand>& pending);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void initList();
    void fillGrid();
    void refreshValues();
    void onPayload(const QByteArray& payload, int lastRequestLength);
    // The read ended without a whole answer: back to what was shown, and say why.
    void readFailed(const QString& why);
    void onFileEvent();
    void toast(const QString& text, int seconds);

    // The home page's; a restart of the screen tree deletes it while this lies over the window.
    QPointer<ParameterDiagnose> diag_;
    settings::SettingsStore& store_;
    QString path_;
    diag::StandartDiagnoseScreenState state_;
    // The read service of the last load: what "read All" sends.
    std::string loadedReadService_;
    QByteArray lastBytes_;  // the file as last read or written
    std::vector<bool> changed_;
    bool pending_ = false;
    bool reading_ = false;
    // What the grid showed when "read All" went out: it stays until the answer replaces it,
    // and comes back when the device refuses or no answer comes.
    std::vector<diag::DiagnoseParamerClass> beforeRead_;
    QTimer* readTimeout_ = nullptr;
    int perRow_ = 8;

    QFileSystemWatcher* watcher_;
    QCheckBox* format_;
    QPushButton* save_;
    HoldButton* load_;
    QPushButton* readAll_;
    QPushButton* writeAll_;
    QLineEdit* readDid_;
    QLineEdit* writeDid_;
    QWidget* zoomRow_;
    QSlider* zoom_;
    QWidget* gridHost_;
    QGridLayout* grid_;
    std::vector<QLineEdit*> fields_;
    std::vector<QLabel*> names_;  // the title of each tile
    std::vector<QWidget*> tiles_;
};

}  // namespace brenox::app

#pragma once

// The small dialogs of the home page's app bar. Each sends its commands through `Send` (the
// port's write; absent without a port) and asks its owner to restart through `Restart`.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QCheckBox;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

struct DialogLink {
    // Empty when there is no port.
    std::function<void(const std::string&)> send;
    std::function<void()> restartWithReset;
    bool hasPort() const { return static_cast<bool>(send); }
};

class StartActionDialog : public QDialog {
    Q_OBJECT
public:
    StartActionDialog(settings::SettingsStore& store, DialogLink link, QWidget* parent = nullptr);
    QComboBox* combo() const { return combo_; }
    // The name dialog for the shown entry; its answer renames the entry and stores the list.
    QDialog* openRename();

private:
    settings::SettingsStore& store_;
    DialogLink link_;
    QComboBox* combo_;
};

class ModeDialog : public QDialog {
    Q_OBJECT
public:
    // modeByte: the mode byte of the box's information block.
    ModeDialog(settings::SettingsStore& store, int modeByte, DialogLink link,
               QWidget* parent = nullptr);
    QComboBox* combo() const { return combo_; }
    QCheckBox* standalone() const { return standalone_; }

private:
    QComboBox* combo_;
    QCheckBox* standalone_;
};

class ConnectionModeDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionModeDialog(settings::SettingsStore& store, DialogLink link,
                         QWidget* parent = nullptr);
    QComboBox* combo() const { return combo_; }

private:
    QComboBox* combo_;
};

class CanChannelDialog : public QDialog {
    Q_OBJECT
public:
    CanChannelDialog(settings::SettingsStore& store, bool canVariant, DialogLink link,
                     QWidget* parent = nullptr);
    QComboBox* combo() const { return combo_; }

private:
    QComboBox* combo_;
};

}  // namespace brenox::app

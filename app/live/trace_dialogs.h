#pragma once

// The trace sheet's dialogs: "Configuration of Trace Filter :" (the identifier filter, drawn
// from brenox/live/trace_filter.h) and "Select timeStamp:".

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "brenox/live/trace_filter.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

class MyFilterMessageDialog : public QDialog {
    Q_OBJECT
public:
    // `send` writes the box filter command; null without a port (nothing is sent then).
    MyFilterMessageDialog(settings::SettingsStore& store, std::vector<std::string> identifiers,
                          const std::vector<std::string>& flags,
                          std::function<void(const std::string&)> send, QWidget* parent);

    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    QPushButton* selectButton() const { return select_; }
    QPushButton* button(const QString& text) const;
    const live::FilterDialog& state() const { return state_; }

private:
    void fill();

    settings::SettingsStore& store_;
    live::FilterDialog state_;
    std::function<void(const std::string&)> send_;
    QLineEdit* search_;
    QListWidget* list_;
    QPushButton* select_;
};

class TimeStampDialog : public QDialog {
    Q_OBJECT
public:
    explicit TimeStampDialog(const std::vector<std::string>& times, QWidget* parent);
    QComboBox* choice() const { return choice_; }
    // The time chosen with "Go", "" when cancelled.
    const std::string& chosen() const { return chosen_; }

    // `openTimeStamps`: the chosen time, or "" when cancelled (a modal run).
    static std::string openTimeStamps(const std::vector<std::string>& times, QWidget* parent);

private:
    QComboBox* choice_;
    std::string chosen_;
};

}  // namespace brenox::app

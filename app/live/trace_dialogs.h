#pragma once

// The trace sheet's dialogs: "Configuration of Trace Filter :" (the identifier filter, drawn
// from brenox/live/trace_filter.h) and "Select timeStamp:".

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "brenox/live/trace_filter.h"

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

// A time field rather than a list of times: the user types a time of day and goes there.
class TimeStampDialog : public QDialog {
    Q_OBJECT
public:
    // `span`: the times of the first and the last held frame.
    TimeStampDialog(const std::pair<std::string, std::string>& span, QWidget* parent);
    QLineEdit* field() const { return field_; }
    QPushButton* goButton() const { return go_; }
    // The time typed when "Go" was pressed, "" when cancelled.
    const std::string& chosen() const { return chosen_; }
    // Microseconds from midnight of chosen().
    std::int64_t chosenMicros() const { return chosenMicros_; }

    // `openTimeStamps`: the chosen time, or "" when cancelled (a modal run).
    static std::string openTimeStamps(const std::pair<std::string, std::string>& span,
                                      QWidget* parent);

private:
    QLineEdit* field_;
    QPushButton* go_;
    std::string chosen_;
    std::int64_t chosenMicros_ = 0;
};

}  // namespace brenox::app

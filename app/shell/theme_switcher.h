#pragma once

#include <QWidget>

#include "brenox/shell/app_theme.h"
#include "widgets/action_icons.h"

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::app {

// The theme holder: every screen below it reads the theme from here and is redrawn when it
// changes.
class ThemeSwitcher : public QWidget {
    Q_OBJECT
public:
    ThemeSwitcher(shell::AppTheme theme, QWidget* parent = nullptr);

    const shell::AppTheme& theme() const { return theme_; }
    void switchTheme(const shell::AppTheme& theme);
    // Style sheet of the screens for a theme.
    static QString styleSheetFor(const shell::AppTheme& theme);
    // Colours of the app bar's glyphs, matching the style sheet.
    static GlyphColours glyphColoursFor(const shell::AppTheme& theme);

Q_SIGNALS:
    void themeChanged();

private:
    void apply();
    shell::AppTheme theme_;
};

// The home page's theme toggle: the opposite theme of APPL_THEME, COLOR_PAR reset to -1.
void toggleTheme(ThemeSwitcher* switcher, settings::SettingsStore& store);

}  // namespace brenox::app

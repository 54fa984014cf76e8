/*
 * Turns an AppTheme into a palette, a style sheet and glyph colours and puts the first two on the
 * whole application. Small helpers derive the colours that the scheme lacks, and the palette, the
 * sheet and the glyphs share them, so that they agree. ThemeSwitcher applies its theme once on
 * construction and again on each switchTheme(), which then emits themeChanged(). toggleTheme()
 * drives a switch from the stored setting and writes the new choice back.
 */
#include "shell/theme_switcher.h"

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app_services.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::app {

namespace keys = settings::keys;

namespace {
// HexRgb drops the alpha, so a translucent colour becomes opaque in the style sheet, while col()
// keeps the alpha for the palette.
QString hex(shell::Argb c) { return QColor::fromRgba(c).name(QColor::HexRgb); }
QColor col(shell::Argb c) { return QColor::fromRgba(c); }
// This colour and the next two depend only on isDark, not on the colour scheme, so a picked accent
// leaves them alone.
QString mutedOf(const shell::AppTheme& t) { return t.isDark ? "#9AA0A6" : "#5F6B7A"; }
QString connectedOf(const shell::AppTheme& t) { return t.isDark ? "#66BB6A" : "#2E7D32"; }
QString borderOf(const shell::AppTheme& t) { return t.isDark ? "#3A3A3A" : "#DDE3EE"; }

// Relative luminance as WCAG defines it: the sRGB curve is undone for each channel, then the
// channels are weighted. The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c) {
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// WCAG contrast ratio, from 1 for equal colours to 21 for black on white (1.05 / 0.05). The order
// of the arguments does not matter, because the lighter one is put on top.
double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Text on the accent colour: the theme's own choice unless it is hard to read there (the light
// theme's white on its pale blue, or a picked accent), then black or white, whichever reads
// better.
QColor onAccentOf(const shell::AppTheme& t) {
    const shell::ColorScheme s = shell::colorScheme(t);
    const QColor accent = col(s.primary), preferred = col(s.onPrimary);
    // 4.5 is the WCAG AA minimum for normal text. With an accent of luminance 0.5, white reaches
    // only 1.05 / 0.55 = 1.9 and is refused; black reaches 0.55 / 0.05 = 11 and is taken.
    if (contrast(preferred, accent) >= 4.5) return preferred;
    return contrast(Qt::black, accent) >= contrast(Qt::white, accent) ? QColor(Qt::black)
                                                                      : QColor(Qt::white);
}

// The tick of a checked box, in the ink that reads on the accent it is drawn on.
QString tickImageOf(const shell::AppTheme& t) {
    // The ink may be the theme's own colour and not pure black or white, so its lightness decides
    // between the two images.
    return onAccentOf(t).lightness() > 127 ? QStringLiteral(":/images/icons/check_white.png")
                                           : QStringLiteral(":/images/icons/check.png");
}

QPalette paletteFor(const shell::AppTheme& t) {
    const shell::ColorScheme s = shell::colorScheme(t);
    const QColor muted(mutedOf(t));
    QPalette pal;
    pal.setColor(QPalette::Window, col(s.background));
    pal.setColor(QPalette::WindowText, col(s.onBackground));
    pal.setColor(QPalette::Base, col(s.surface));
    pal.setColor(QPalette::AlternateBase, col(s.background));
    pal.setColor(QPalette::Text, col(s.onSurface));
    pal.setColor(QPalette::Button, col(s.surface));
    pal.setColor(QPalette::ButtonText, col(s.onSurface));
    pal.setColor(QPalette::Highlight, col(s.primary));
    // The highlight is the accent, so its text needs the same contrast check as the buttons in the
    // style sheet.
    pal.setColor(QPalette::HighlightedText, onAccentOf(t));
    pal.setColor(QPalette::ToolTipBase, col(s.surface));
    pal.setColor(QPalette::ToolTipText, col(s.onSurface));
    pal.setColor(QPalette::PlaceholderText, muted);
    pal.setColor(QPalette::BrightText, col(s.error));
    pal.setColor(QPalette::Link, col(s.primary));
    // setColor() without a group writes all groups, so the disabled colours have to come after the
    // calls above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, muted);
    return pal;
}
}  // namespace

// Uses the same helpers as the style sheet, so a glyph matches the text of the button beside it:
// connectedOf() is %11 there and mutedOf() is %5.
GlyphColours ThemeSwitcher::glyphColoursFor(const shell::AppTheme& t) {
    return {col(shell::colorScheme(t).onBackground), QColor(connectedOf(t)), QColor(mutedOf(t))};
}

ThemeSwitcher::ThemeSwitcher(shell::AppTheme theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {
    setObjectName("themeSwitcher");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Applied before a child exists, so screens created below start with the right palette and
    // sheet.
    apply();
}

void ThemeSwitcher::switchTheme(const shell::AppTheme& theme) {
    // The order matters: a slot on themeChanged() finds both theme() and the application's palette
    // already changed.
    theme_ = theme;
    apply();
    Q_EMIT themeChanged();
}

void ThemeSwitcher::apply() {
    // Menus, dialogs and pop-up lists are windows of their own and inherit nothing from a parent
    // widget: the theme goes on the whole application.
    const QPalette pal = paletteFor(theme_);
    const QString sheet = styleSheetFor(theme_);
    // Setting an application style sheet makes Qt restyle the existing widgets. The comparison
    // spares that work when the tree is rebuilt with an unchanged theme.
    if (QApplication::palette() != pal) QApplication::setPalette(pal);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && app->styleSheet() != sheet) app->setStyleSheet(sheet);
    setAutoFillBackground(true);
}

// The rules reach widgets through their object names ("card", "cardTitle", "muted") and dynamic
// properties ("connected", "unavailable"), so renaming one in a screen silently drops its style.
// The slider handle is round by arithmetic: a 4 px groove with a margin of -5 px above and below
// gives 14 px, equal to the width and twice the radius of 7.
QString ThemeSwitcher::styleSheetFor(const shell::AppTheme& t) {
    shell::ColorScheme s = shell::colorScheme(t);
    QString muted = mutedOf(t);
    QString border = borderOf(t);
    QString bar = t.isDark ? "#1E1E1E" : "#FFFFFF";
    // The style draws its slider in the button colour, dark on dark.
    QString darkSlider = QString(R"(
QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }
QSlider::handle:horizontal { width: 14px; margin: -5px 0; border-radius: 7px; background: %3; }
)")
                             .arg(muted, hex(s.primary), hex(s.onBackground));
    // Placeholders: %1 background, %2 text, %3 surface, %4 accent, %5 muted, %6 border, %7 bar, %8
    // hover, %9 text on the accent, %10 selection, %11 connected, %12 dark flag, %13 tick image.
    // The first arg() call fills %1 to %10 and the second takes the lowest numbers left, %11 to
    // %13, so a new placeholder must continue the numbering and the argument order must follow it.
    // The slider rules are appended for dark themes only; light ones keep the slider of the style.
    return QString(R"(
QWidget#themeSwitcher, QWidget#homePage, QWidget#preferencesPage { background: %1; }
QWidget { color: %2; font-size: 13px; }
QWidget:disabled { color: %5; }
QDialog { background: %1; }
QMenu { background: %3; border: 1px solid %6; padding: 4px 0; }
QMenu::item { background: transparent; padding: 6px 28px 6px 16px; }
QMenu::item:selected { background: %8; }
QMenu::item:disabled { color: %5; }
QMenu::separator { height: 1px; background: %6; margin: 4px 8px; }
QFrame#appBar { background: %7; border-bottom: 1px solid %6; }
QLabel#appTitle { font-size: 20px; font-weight: bold; letter-spacing: 1px; }
QFrame#card { background: %3; border: 1px solid %6; border-radius: 10px; }
QFrame#infoFrame, QFrame#noBoxCard, QFrame#traceWaits { background: %3; border: 1px solid %6; border-radius: 10px; }
QLabel#infoTitle { font-size: 15px; font-weight: bold; }
QLabel#infoText { color: %5; }
QLabel#cardTitle { font-size: 15px; font-weight: bold; }
QLabel#muted { color: %5; }
QLabel#value { font-family: "DejaVu Sans Mono", monospace; font-size: 14px; }
QLabel#bigValue { font-family: "DejaVu Sans Mono", monospace; font-size: 22px; font-weight: bold; }
QToolButton { border: 1px solid transparent; border-radius: 8px; padding: 6px 10px; }
QToolButton:hover { background: %8; }
QToolButton[connected="true"] { color: %11; font-weight: bold; }
QToolButton[unavailable="true"] { color: %5; border: 1px dashed %6; }
QToolButton#menuAction::menu-indicator { image: none; }
QPushButton { background: %4; color: %9; border: none; border-radius: 8px; padding: 7px 16px; }
QPushButton:disabled { background: %6; color: %5; }
QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; background: %3;
                                                border: 1px solid %5; }
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: %4; }
QCheckBox::indicator:checked { image: url(%13); }
QLineEdit { background: %3; border: none; border-bottom: 1px solid %2; padding: 4px;
            border-top-left-radius: 4px; border-top-right-radius: 4px;
            selection-background-color: %10; }
QAbstractItemView { selection-background-color: %4; selection-color: %9; }
QComboBox::item:selected { color: %9; }
QToolTip { background: %3; color: %2; border: 1px solid %6; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: %6; border-radius: 3px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSplitter::handle { background: %6; }
QSplitter::handle:horizontal { width: 1px; }
QFrame#bottomSheet { background: %7; border: 1px solid %6; border-bottom: none;
                     border-top-left-radius: 16px; border-top-right-radius: 16px; }
QFrame#sheetHandle { background: transparent; border: none; }
QFrame#sheetGrip { background: %5; border: none; border-radius: 2px; }
QAbstractScrollArea#cardStrip { background: transparent; qproperty-cardColor: %3;
    qproperty-borderColor: %6; qproperty-textColor: %2; qproperty-accentColor: %4;
    qproperty-dark: %12; }
QFrame#gridCell { background: %3; border: 1px solid %6; border-radius: 10px; }
)")
               .arg(hex(s.background), hex(s.onBackground), hex(s.surface), hex(s.primary), muted,
                    border, bar, t.isDark ? "#2A2A2A" : "#EEF2FA", onAccentOf(t).name(),
                    hex(s.selection))
               .arg(connectedOf(t), t.isDark ? "true" : "false", tickImageOf(t)) +
           (t.isDark ? darkSlider : QString());
}

// The stored setting, not the switcher's current theme, decides the direction: a light setting
// selects FlockGreen_Dark and stores "dark", otherwise FlockGreen and "light". With a null
// switcher only the settings change. The switch comes before the writes, so a slot on
// themeChanged() still reads the old settings.
void toggleTheme(ThemeSwitcher* switcher, settings::SettingsStore& store) {
    bool light = shell::isLightThemeSetting(store);
    shell::ThemeType next =
        light ? shell::ThemeType::FlockGreen_Dark : shell::ThemeType::FlockGreen;
    if (switcher) switcher->switchTheme(shell::AppTheme::fromType(next));
    store.setInt(keys::kColorPar, -1);
    store.setString(keys::kApplTheme, light ? "dark" : "light");
}

}  // namespace brenox::app

#pragma once

// Colour sets of the two themes, the accent colours a user can pick and the colour scheme the
// screens derive from a theme. Colours are 32-bit ARGB.

#include <array>
#include <cstdint>
#include <optional>

namespace brenox::settings {
class SettingsStore;
}

namespace brenox::shell {

using Argb = std::uint32_t;

enum class ThemeType { FlockGreen, FlockGreen_Dark };

struct AppTheme {
    bool isDark = false;
    Argb background = 0;
    Argb surface = 0;
    Argb primary = 0;
    Argb primaryContainer = 0;
    Argb secondary = 0;
    Argb selection = 0;
    Argb textOnBackground = 0;
    Argb textOnPrimary = 0;

    // A missing type means the light theme.
    static AppTheme fromType(std::optional<ThemeType> type);

    friend bool operator==(const AppTheme&, const AppTheme&) = default;
};

namespace Konstants {
// The accent colours offered as primary colour; COLOR_PAR holds the index (-1: the theme's own).
extern const std::array<Argb, 26> kcolors;
}  // namespace Konstants

namespace material {
inline constexpr Argb kRed400 = 0xFFEF5350;
inline constexpr Argb kGrey200 = 0xFFEEEEEE;
inline constexpr Argb kBlueGrey800 = 0xFF37474F;
}  // namespace material

namespace ColorUtils {
// Converts to hue/saturation/lightness, adds `amount` to the lightness (clamped to 0..1) and
// converts back, rounding each channel to the nearest integer. Alpha is kept.
Argb shiftHsl(Argb color, double amount);
}  // namespace ColorUtils

// The scheme the widgets use.
struct ColorScheme {
    bool dark = false;
    Argb primary = 0, onPrimary = 0;
    Argb secondary = 0, onSecondary = 0, secondaryContainer = 0;
    Argb primaryContainer = 0;
    Argb error = 0, onError = 0;
    Argb background = 0, onBackground = 0;
    Argb surface = 0, onSurface = 0;
    Argb selection = 0;
};
ColorScheme colorScheme(const AppTheme& theme);

// Theme settings as the start-up view reads them: APPL_THEME (written as "light" when unset) and
// COLOR_PAR (an index into kcolors replaces the primary colour; -1 or out of range keeps it).
struct StartupTheme {
    ThemeType type = ThemeType::FlockGreen;
    AppTheme theme;
};
StartupTheme startupTheme(settings::SettingsStore& store);

// "light" or unset counts as light.
bool isLightThemeSetting(const settings::SettingsStore& store);

}  // namespace brenox::shell

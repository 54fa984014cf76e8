/*
 * Works out the colours of the interface. startupTheme() reads the stored theme name and colour
 * index, fromType() supplies the base palette, and colorScheme() maps that palette to roles,
 * deriving one darker colour with shiftHsl(). Colours are packed with alpha in the top byte, then
 * red, green and blue.
 */
#include "brenox/shell/app_theme.h"

#include <algorithm>
#include <cmath>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::shell {

namespace keys = settings::keys;

namespace Konstants {
// A stored setting is an index from 0 to 25 into this table, so reordering it changes the colour
// that users have already chosen.
const std::array<Argb, 26> kcolors = {
    0xFF9DB7EE, 0xFFF44336, 0xFFFF5252, 0xFFFF9800, 0xFFFFAB40, 0xFFFF5722, 0xFFFFEB3B,
    0xFF330066, 0xFF660066, 0xFF9D45BD, 0xFFB2C1D1, 0xFF4CAF50, 0xFF0AB873, 0xFFB0DF04,
    0xFF555C5F, 0xFF37748E, 0xFF07425B, 0xFFBAD4DF, 0xFF034A2E, 0xFF587368, 0xFF708D6B,
    0xFF8DAAB6, 0xFF006666, 0xFF66A3A3, 0xFFC199C1, 0xFF666600};
}  // namespace Konstants

// A missing type gets the light palette.
AppTheme AppTheme::fromType(std::optional<ThemeType> type) {
    AppTheme t;
    if (type.value_or(ThemeType::FlockGreen) == ThemeType::FlockGreen_Dark) {
        t.isDark = true;
        t.background = 0xFF121212;
        t.surface = 0xFF252525;
        t.primary = 0xFF00A086;
        t.primaryContainer = 0xFF00CAA5;
        t.secondary = 0xFFF19E46;
        t.selection = 0xFFA8B3B0;
    } else {
        t.background = 0xFFF5F7FD;
        t.surface = 0xFFFFFFFF;
        t.primary = 0xFF9DB7EE;
        t.primaryContainer = 0xFF006B5A;
        t.secondary = 0xFFF09433;
        t.selection = 0xFF909F9C;
    }
    t.textOnBackground = t.isDark ? 0xFFFFFFFF : 0xFF000000;
    t.textOnPrimary = t.isDark ? 0xFF000000 : 0xFFFFFFFF;
    return t;
}

namespace ColorUtils {

// Converts to hue, saturation and lightness, adds amount to the lightness and converts back; alpha
// is kept. For 0xFFFF0000 and -0.2, lightness goes from 0.5 to 0.3, chroma becomes 0.6 and match
// 0, so red is 0.6 * 255 = 153 and the result 0xFF990000.
Argb shiftHsl(Argb color, double amount) {
    const double r = ((color >> 16) & 0xFF) / 255.0;
    const double g = ((color >> 8) & 0xFF) / 255.0;
    const double b = (color & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;

    double hue = 0.0;
    // Greys have no hue, and dividing by their delta of 0 must be avoided.
    if (mx == 0.0 || delta == 0.0) {
        hue = 0.0;
    } else if (mx == r) {
        hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    } else if (mx == g) {
        hue = 60.0 * ((b - r) / delta + 2.0);
    } else {
        hue = 60.0 * ((r - g) / delta + 4.0);
    }
    if (std::isnan(hue)) hue = 0.0;
    // fmod keeps the sign, so reds with more blue than green come out negative: -30 becomes 330.
    if (hue < 0.0) hue += 360.0;

    const double lightness = (mx + mn) / 2.0;
    const double saturation =
        lightness == 1.0 ? 0.0
                         : std::clamp(delta / (1.0 - std::abs(2.0 * lightness - 1.0)), 0.0, 1.0);

    const double l = std::clamp(lightness + amount, 0.0, 1.0);
    const double chroma = (1.0 - std::abs(2.0 * l - 1.0)) * saturation;
    const double secondary = chroma * (1.0 - std::abs(std::fmod(hue / 60.0, 2.0) - 1.0));
    const double match = l - chroma / 2.0;

    double rr = 0, gg = 0, bb = 0;
    // Each 60 degree sector has its own strongest and second channel; the third stays 0 until
    // match is added.
    if (hue < 60.0) {
        rr = chroma, gg = secondary;
    } else if (hue < 120.0) {
        rr = secondary, gg = chroma;
    } else if (hue < 180.0) {
        gg = chroma, bb = secondary;
    } else if (hue < 240.0) {
        gg = secondary, bb = chroma;
    } else if (hue < 300.0) {
        rr = secondary, bb = chroma;
    } else {
        rr = chroma, bb = secondary;
    }
    auto channel = [&](double v) {
        // The clamp keeps each channel within 8 bits, so the shifts below cannot spill into a
        // neighbour.
        return static_cast<Argb>(std::clamp(std::lround((v + match) * 255.0), 0L, 255L));
    };
    return (color & 0xFF000000u) | (channel(rr) << 16) | (channel(gg) << 8) | channel(bb);
}

}  // namespace ColorUtils

ColorScheme colorScheme(const AppTheme& t) {
    ColorScheme s;
    s.dark = t.isDark;
    s.primary = t.primary;
    s.onPrimary = t.textOnPrimary;
    s.secondary = t.secondary;
    s.onSecondary = t.textOnPrimary;
    // The amount is a share of the whole lightness range: the dark theme's secondary goes from
    // about 0.61 to 0.41.
    s.secondaryContainer = ColorUtils::shiftHsl(t.secondary, -0.2);
    s.primaryContainer = t.primaryContainer;
    s.error = material::kRed400;
    s.onError = t.textOnBackground;
    s.background = t.background;
    s.onBackground = t.textOnBackground;
    s.surface = t.surface;
    s.onSurface = t.textOnBackground;
    s.selection = t.selection;
    return s;
}

StartupTheme startupTheme(settings::SettingsStore& store) {
    auto name = store.getString(keys::kApplTheme);
    if (!name) {
        // Saved at once, so the store holds a name from the first start on.
        store.setString(keys::kApplTheme, "light");
        name = "light";
    }
    StartupTheme out;
    // Any name other than light selects the dark theme.
    out.type = *name == "light" ? ThemeType::FlockGreen : ThemeType::FlockGreen_Dark;
    out.theme = AppTheme::fromType(out.type);
    std::int64_t colorPar = store.intOr(keys::kColorPar, -1);
    // The default of -1 and indexes outside the table keep the palette's own primary colour.
    if (colorPar >= 0 && colorPar < static_cast<std::int64_t>(Konstants::kcolors.size()))
        out.theme.primary = Konstants::kcolors[static_cast<std::size_t>(colorPar)];
    return out;
}

// Treats a missing name as light, like startupTheme(), but does not write to the store.
bool isLightThemeSetting(const settings::SettingsStore& store) {
    auto name = store.getString(keys::kApplTheme);
    return !name || *name == "light";
}

}  // namespace brenox::shell

/*
 * Pins the colours that the shell derives from its settings. The tests go from the bottom up: the
 * lightness shift, the two fixed colour sets, the accent list, and then the start-up path, which
 * reads the theme name and accent index from a store and builds the theme that colorScheme turns
 * into the final colours.
 */
#include "brenox/shell/app_theme.h"

#include <gtest/gtest.h>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"
#include "test_util.h"

namespace brenox::shell {
namespace {

namespace keys = settings::keys;

TEST(ShiftHsl, MatchesAnIndependentHslConversion) {
    // Expected values from Python's colorsys (hls round trip, channels rounded).
    struct Case {
        Argb in;
        double amount;
        Argb out;
    } cases[] = {
        {0xFFF19E46, -0.2, 0xFFC26B0F}, {0xFFF09433, -0.2, 0xFFB0610D},
        {0xFF4CAF50, -0.2, 0xFF2D682F}, {0xFF4CAF50, 0.1, 0xFF6EC071},
        {0xFF808080, -0.2, 0xFF4D4D4D}, {0xFF9DB7EE, 0.5, 0xFFFFFFFF},
        {0x80000000, -0.5, 0x80000000},  // clamped at 0, alpha kept
    };
    // The amount is added to the HSL lightness, which runs from 0 to 1. Grey 0x80 has lightness
    // 128/255, about 0.502; less 0.2 this is 0.302, and times 255 it rounds to 77, or 0x4D.
    // 0x9DB7EE has about 0.775, so adding 0.5 is clamped to 1 and gives white.
    for (const auto& c : cases)
        EXPECT_EQ(ColorUtils::shiftHsl(c.in, c.amount), c.out)
            << std::hex << c.in << " " << c.amount;
}

TEST(AppTheme, FromTypeGivesTheTwoColourSets) {
    // Without a type the light set is used, the same as for FlockGreen.
    AppTheme light = AppTheme::fromType(std::nullopt);
    EXPECT_EQ(light, AppTheme::fromType(ThemeType::FlockGreen));
    EXPECT_FALSE(light.isDark);
    EXPECT_EQ(light.background, 0xFFF5F7FDu);
    EXPECT_EQ(light.surface, 0xFFFFFFFFu);
    EXPECT_EQ(light.primary, 0xFF9DB7EEu);
    EXPECT_EQ(light.primaryContainer, 0xFF006B5Au);
    EXPECT_EQ(light.secondary, 0xFFF09433u);
    EXPECT_EQ(light.selection, 0xFF909F9Cu);
    EXPECT_EQ(light.textOnBackground, 0xFF000000u);
    EXPECT_EQ(light.textOnPrimary, 0xFFFFFFFFu);

    AppTheme dark = AppTheme::fromType(ThemeType::FlockGreen_Dark);
    EXPECT_TRUE(dark.isDark);
    EXPECT_EQ(dark.background, 0xFF121212u);
    EXPECT_EQ(dark.surface, 0xFF252525u);
    EXPECT_EQ(dark.primary, 0xFF00A086u);
    EXPECT_EQ(dark.primaryContainer, 0xFF00CAA5u);
    EXPECT_EQ(dark.secondary, 0xFFF19E46u);
    EXPECT_EQ(dark.selection, 0xFFA8B3B0u);
    EXPECT_EQ(dark.textOnBackground, 0xFFFFFFFFu);
    EXPECT_EQ(dark.textOnPrimary, 0xFF000000u);
}

TEST(AppTheme, KcolorsHasTheMaterialEntries) {
    // An assertion, because the indices up to 25 read below would run past a shorter list.
    ASSERT_EQ(Konstants::kcolors.size(), 26u);
    EXPECT_EQ(Konstants::kcolors[0], 0xFF9DB7EEu);
    EXPECT_EQ(Konstants::kcolors[1], 0xFFF44336u);   // red 500
    EXPECT_EQ(Konstants::kcolors[2], 0xFFFF5252u);   // red accent 200
    EXPECT_EQ(Konstants::kcolors[3], 0xFFFF9800u);   // orange 500
    EXPECT_EQ(Konstants::kcolors[4], 0xFFFFAB40u);   // orange accent 200
    EXPECT_EQ(Konstants::kcolors[5], 0xFFFF5722u);   // deep orange 500
    EXPECT_EQ(Konstants::kcolors[6], 0xFFFFEB3Bu);   // yellow 500
    EXPECT_EQ(Konstants::kcolors[11], 0xFF4CAF50u);  // green 500
    EXPECT_EQ(Konstants::kcolors[25], 0xFF666600u);
}

TEST(StartupTheme, ReadsAndWritesTheThemeSettings) {
    test::TempDir dir;
    settings::SettingsStore store(dir / "s.json");
    store.init();

    // Empty store: "light" is written and the light colours are used.
    StartupTheme first = startupTheme(store);
    EXPECT_EQ(store.getString(keys::kApplTheme), "light");
    EXPECT_EQ(first.type, ThemeType::FlockGreen);
    // This is both the light set's own primary and entry 0 of the accent list, so the check holds
    // whichever of the two supplies it.
    EXPECT_EQ(first.theme.primary, 0xFF9DB7EEu);

    // Dark with accent 11: green primary; the secondary container is the dark secondary, darker.
    store.setString(keys::kApplTheme, "dark");
    store.setInt(keys::kColorPar, 11);
    StartupTheme dark = startupTheme(store);
    EXPECT_EQ(dark.type, ThemeType::FlockGreen_Dark);
    EXPECT_EQ(dark.theme.primary, 0xFF4CAF50u);
    ColorScheme scheme = colorScheme(dark.theme);
    // The dark secondary 0xFFF19E46 with its lightness lowered by 0.2, the first row of the
    // ShiftHsl table. The accent replaces the primary only.
    EXPECT_EQ(scheme.secondaryContainer, 0xFFC26B0Fu);
    EXPECT_EQ(scheme.error, 0xFFEF5350u);
    EXPECT_EQ(scheme.onPrimary, 0xFF000000u);

    // An index outside the list keeps the theme's own primary rather than reading past it.
    store.setInt(keys::kColorPar, 26);
    EXPECT_EQ(startupTheme(store).theme.primary, 0xFF00A086u);
    store.setInt(keys::kColorPar, -1);
    EXPECT_EQ(startupTheme(store).theme.primary, 0xFF00A086u);
}

}  // namespace
}  // namespace brenox::shell

# The Windows code cross-built with MinGW-w64 into build/mingw, and the plugin loaded under Wine.
# Both report themselves skipped where the cross compiler or Wine is missing.
set(brenox_mingw_dir ${PROJECT_SOURCE_DIR}/build/mingw)
add_test(NAME windows_cross_build
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows_cross_build.sh ${brenox_mingw_dir})
add_test(NAME windows_plugin_under_wine
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows_wine_test.sh ${brenox_mingw_dir})
set_tests_properties(windows_cross_build PROPERTIES
    SKIP_RETURN_CODE 77 PROCESSORS 2 TIMEOUT 900 FIXTURES_SETUP windows_cross)
set_tests_properties(windows_plugin_under_wine PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 FIXTURES_REQUIRED windows_cross)

#pragma once

// The ARXML converter program as the command line runs it: the same program and interface as
// the application's import ("-s", ARXML, target), run without a shell.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brenox::tool {

// BRENOX_ARXML_CONVERTER, else convert_linux beside this executable or in ../share/brenox.
// Empty with `looked` naming the places tried when none is there.
std::filesystem::path findArxmlConverter(std::string& looked);

struct ConverterRun {
    std::vector<std::filesystem::path> dbcs;  // the DBC files written, sorted
    std::string error;                         // the converter's message when it failed
    std::shared_ptr<void> folder;              // the DBC files live as long as this
};

// Converts `arxml` in a private temporary folder (the source folder may be read-only or hold
// older results); the folder goes with the last copy of the result.
ConverterRun runArxmlConverter(const std::filesystem::path& program,
                               const std::filesystem::path& arxml);

}  // namespace brenox::tool

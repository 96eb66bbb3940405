// One extraction with Arc7zTool, as the launcher runs it: on the tool's worker, waited for.
#pragma once

#include <filesystem>

namespace bench {

// Unpacks `archive` into `output` with the 7-Zip library at `library`; returns the seconds from the
// start to the success report. Throws std::runtime_error when the tool reports a failure.
double TimedExtract(const std::filesystem::path& library, const std::filesystem::path& archive,
                    const std::filesystem::path& output);

}  // namespace bench

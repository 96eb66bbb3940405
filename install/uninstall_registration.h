// The uninstall entry of the current user: four text values under the product's uninstall key.
#pragma once

#include <string>

namespace install {

inline constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KestrelmoorThorne";

// Writes one value of the uninstall entry, creating the key on first use. True when written.
bool SetUninstallValue(const std::string& name, const std::string& value);

// Deletes "DisplayIcon", "UninstallString", "DisplayName" and "DisplayVersion"; writes "sucess"
// on standard output for each value deleted. The key itself stays.
void RemoveUninstallValues();

}  // namespace install

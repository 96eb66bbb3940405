// Writing the extraction library, carried as resource id 103, out of the executable. Thread-safe
// for different targets.
#pragma once

#include <string>

// Writes resource 103 of the given type (matched without regard to case) to path, creating the
// missing parent folders first — also when the resource then turns out to be missing. A file
// already holding exactly the resource's bytes is left alone ("Resource exist!", true). Any other
// file of that name (for example one cut short by an earlier failed write) is replaced all at once,
// so a damaged library never stays for ever. Failures are logged with the words of the failing
// step ("Find Resource Error!", "Get Resource Error!", "Load Resource Error!", "Lock Resource
// Error!", "Create File Error!", "Write To File Error!") and give false; a failed write leaves no
// partial file. When the resource itself is missing, an existing file is kept and counts as done.
bool ExtractResource(const std::wstring& type, const std::wstring& path);

// Scripts the host places in every document of a page: window.external for the page, and the
// helper through which the host calls the page's own global objects.
#pragma once

#include <string>
#include <vector>

namespace platform::browser {

// The hidden binding through which the page's window.external functions reach the host.
inline constexpr const char* kBridgeBinding = "__qeldExternal";

// A script run before any of the page's own: window.external becomes a frozen object holding
// exactly `names` as functions; each call sends {"name", "args"} (every argument as String(it))
// through the binding, which is then hidden from the page. Any other name is undefined there, so
// calling it throws the page's own TypeError.
std::string BridgeShim(const std::vector<std::string>& names);

// A function for Runtime.callFunctionOn: (objectName, methodName, args) calls
// window[objectName][methodName](...args) and gives 0 when called, 1 when there is no such object,
// 2 when it has no such function.
extern const char* const kCallGlobalMethod;

}  // namespace platform::browser

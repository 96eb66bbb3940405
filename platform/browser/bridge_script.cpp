/*
 * Builds the page scripts as text. The name list is written as a JSON array literal rather than
 * pasted in raw, so quotes in a name do not end the script's strings.
 */
#include "platform/browser/bridge_script.h"

#include <json/json.h>

namespace platform::browser {

std::string BridgeShim(const std::vector<std::string>& names) {
  Json::Value list(Json::arrayValue);
  for (const auto& name : names) list.append(name);
  Json::StreamWriterBuilder builder;
  // Without indentation, the array stays on one line of the script.
  builder["indentation"] = "";
  const std::string binding = kBridgeBinding;
  // The script returns at once when the binding is not a function, leaving window.external as it
  // is. It captures the binding and only then deletes it from window, so the captured send is what
  // reaches the host.
  return "(function () {\n"
         "  var send = window." +
         binding +
         ";\n"
         "  if (typeof send !== 'function') return;\n"
         "  try { delete window." +
         binding +
         "; } catch (e) {}\n"
         "  var external = {};\n"
         "  " +
         Json::writeString(builder, list) +
         ".forEach(function (name) {\n"
         "    external[name] = function () {\n"
         "      send(JSON.stringify({name: name, args: Array.prototype.map.call(arguments, String)}));\n"
         "    };\n"
         "  });\n"
         "  Object.defineProperty(window, 'external',\n"
         "      {value: Object.freeze(external), writable: false, configurable: false, enumerable: true});\n"
         "})();\n";
}

// The checks run in order: a missing, null or non-object global gives 1 before the method is
// looked up, so null is never indexed.
const char* const kCallGlobalMethod =
    "function (objectName, methodName, args) {\n"
    "  var target = window[objectName];\n"
    "  if (target === null || (typeof target !== 'object' && typeof target !== 'function')) return 1;\n"
    "  if (typeof target[methodName] !== 'function') return 2;\n"
    "  target[methodName].apply(target, args);\n"
    "  return 0;\n"
    "}";

}  // namespace platform::browser

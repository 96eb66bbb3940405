// What the launcher is doing while the bar moves, as the label above the bar says it.
#pragma once

#include <string>

namespace app {

enum class PipelineStage { Download, Unpack, Check, Repair };

// The label's text for `stage` (UTF-8); empty for the download, whose text is the skin's own.
std::string StageText(PipelineStage stage);

}  // namespace app

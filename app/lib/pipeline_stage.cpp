/*
 * Maps each pipeline stage to the Korean label shown above the progress bar, or to empty text for
 * the download.
 */
#include "app/lib/pipeline_stage.h"

namespace app {

std::string StageText(PipelineStage stage) {
  switch (stage) {
    case PipelineStage::Download: return {};
    case PipelineStage::Unpack: return "게임 파일의 압축을 푸는 중입니다. ";
    case PipelineStage::Check: return "게임 파일을 확인하는 중입니다. ";
    case PipelineStage::Repair: return "게임 파일을 복구하는 중입니다. ";
  }
  // Reached only for a value outside the four enumerators, and gives empty text.
  return {};
}

}  // namespace app

// GetVantuGamePackageRequest: the package query's signed request (game_id=15). Same threading
// contract as BasePcRequest.
#pragma once

#include <string>

#include "sdk/base_pc_request.h"

namespace HobraSdk {

class GetVantuGamePackageRequest : public BasePcRequest {
 public:
  GetVantuGamePackageRequest();
  explicit GetVantuGamePackageRequest(std::string serviceBaseUrl);

  std::string getApiPath() override;
};

}  // namespace HobraSdk

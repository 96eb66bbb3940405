/*
 * Builds the package query's request: the default constructor aims it at the configured package
 * service, and each instance carries game_id 15 for the getVantuPackage path.
 */
#include "sdk/get_vantu_game_package_request.h"

#include "qeld_config.h"

namespace HobraSdk {
namespace {

constexpr int kGameId = 15;

}  // namespace

GetVantuGamePackageRequest::GetVantuGamePackageRequest() : GetVantuGamePackageRequest(QELD_PACKAGE_SERVICE_URL) {}

GetVantuGamePackageRequest::GetVantuGamePackageRequest(std::string serviceBaseUrl)
    : BasePcRequest(std::move(serviceBaseUrl)) {
  params["game_id"] = std::to_string(kGameId);
}

std::string GetVantuGamePackageRequest::getApiPath() { return "/api/Package/getVantuPackage"; }

}  // namespace HobraSdk

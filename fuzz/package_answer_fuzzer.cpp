// The package service's answer (plain HTTP, so anyone on the path can write it) and what the
// launcher decides from it: exactly one of the two outcomes, and a download only of a link the
// answer named.
#include <string>

#include "app/lib/package_decision.h"
#include "fuzz/support/fuzz_support.h"
#include "sdk/api.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HobraSdk::Api api("http://127.0.0.1:1");
  int outcomes = 0;
  api.m_GetPackFailCallBack = [&](std::string) { ++outcomes; };
  api.m_GetPackSuccCallBack = [&](std::string versionName, bool isAllowUpdate, std::string packageLink,
                                  std::string updatePackageLink) {
    ++outcomes;
    for (const char* installed : {"", "1.0.0.1"}) {
      app::PackageDecision decision =
          app::DecidePackage(installed, versionName, isAllowUpdate, packageLink, updatePackageLink);
      if (decision.action == app::PackageDecision::Action::Download)
        fuzz::Check(decision.link == packageLink || decision.link == updatePackageLink,
                    "a download of a link the answer did not name");
    }
  };
  api.onGetPackageResponse(std::string(fuzz::AsText(data, size)));
  fuzz::Check(outcomes == 1, "an answer must end in exactly one outcome");
  return 0;
}

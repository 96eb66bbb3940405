// Api: the launcher's entry into the publisher's package service (the package query) and the
// starting point of the archive download.
//
// Owned by one thread, which assigns the callbacks before the first query and not while one runs;
// the callbacks run on the query's worker thread. The object must outlive every query it started.
#pragma once

#include <functional>
#include <string>

#include "sdk/download_tool.h"

namespace HobraSdk {

using GetPackSuccCallBack = std::function<void(std::string versionName, bool isAllowUpdate, std::string packageLink,
                                               std::string updatePackageLink)>;
using GetPackFailCallBack = std::function<void(std::string message)>;

class Api {
 public:
  // Queries the compiled-in package service (QELD_PACKAGE_SERVICE_URL).
  Api();
  // Queries another service origin ("http://host:port"); tests use it.
  explicit Api(std::string serviceBaseUrl);

  // Starts one query and returns at once; the outcome arrives through one of the callbacks.
  void getVantuGamePackage();

  // The query's success and failure handlers (bound to this object and handed to httpPost).
  void onGetPackageResponse(std::string body);
  void onGetPackageError(std::string message);

  // Downloads url to savePath on a worker thread of its own, resuming what the file holds.
  // failCallback hears of every failure the downloader goes on to retry by itself; options
  // keep room on the disk and cap the speed.
  static void downloadFile(std::string url, std::string savePath, DownloadStartCallback startCallback,
                           DownloadProgressCallback progressCallback, DownloadDoneCallback doneCallback,
                           DownloadFailCallback failCallback = {}, DownloadOptions options = {});

  GetPackSuccCallBack m_GetPackSuccCallBack;
  GetPackFailCallBack m_GetPackFailCallBack;

 private:
  std::string serviceBaseUrl_;
};

}  // namespace HobraSdk

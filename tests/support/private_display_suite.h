// A test suite on a private X server (xvfb_server.h): the server starts before the suite's first
// test and ends after its last, so the suite's windows never meet another program's pointer,
// focus or windows, and one server start serves every test of the suite.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/xvfb_server.h"

namespace testing_support {

class PrivateDisplaySuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<XvfbServer>(); }
  static void TearDownTestSuite() { server_.reset(); }
  // For a suite that needs another screen: its own SetUpTestSuite calls this instead.
  static void StartDisplay(const std::string& screen) { server_ = std::make_unique<XvfbServer>(screen); }

  static const XvfbServer& PrivateDisplay() { return *server_; }

 private:
  inline static std::unique_ptr<XvfbServer> server_;
};

}  // namespace testing_support

/*
 * Tests OutputDebugStringA and OutputDebugStringW: a DebugCapture records the exact text of each
 * call, from any thread, and each call is written to standard error as one line.
 */
#include "platform/kernel/debug_output.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(DebugOutput, CaptureSeesExactTextsFromBothForms) {
  platform::DebugCapture capture;
  OutputDebugStringA("请求后端服务失败。");
  OutputDebugStringW(L"宽字符~~~");
  OutputDebugStringA("with line end\n");
  // A null string is recorded as an empty line.
  OutputDebugStringA(nullptr);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"请求后端服务失败。", "宽字符~~~", "with line end\n", ""}));
}

TEST(DebugOutput, LinesFromManyThreadsAreAllKept) {
  platform::DebugCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 250; ++i) OutputDebugStringA("tick");
    });
  for (auto& t : threads) t.join();
  // 4 threads times 250 calls gives 1000 entries; none may be lost to concurrent calls.
  EXPECT_EQ(capture.count("tick"), 1000u);
}

TEST(DebugOutput, EachCallIsOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  OutputDebugStringA("first");
  OutputDebugStringA("second\n");
  // A line end is added only when the text lacks one, so "second\n" is not doubled.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\nsecond\n");
}

}  // namespace

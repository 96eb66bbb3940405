/*
 * Checks that the manager registry keeps a separate list of managers for each thread, newest
 * first, and that a manager leaves it through Remove or its own destruction, also while three
 * threads add and read at once.
 */
#include "ui/core/manager_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ui/core/window_manager.h"

namespace {

using SkinUI::CWindowManagerUI;
namespace Registry = SkinUI::ManagerRegistry;

TEST(ManagerRegistry, EachThreadSeesItsOwnManagersNewestFirst) {
  CWindowManagerUI main1, main2;
  Registry::Add(&main1);
  Registry::Add(&main2);
  // A second Add of main1 makes no new entry and does not move it: the main thread's list below
  // stays main2, main1.
  Registry::Add(&main1);
  std::vector<CWindowManagerUI*> seenByWorker;
  CWindowManagerUI worker;
  std::thread([&] {
    Registry::Add(&worker);
    seenByWorker = Registry::OfThisThread();
  }).join();
  EXPECT_EQ(seenByWorker, (std::vector<CWindowManagerUI*>{&worker}));
  EXPECT_EQ(Registry::OfThisThread(), (std::vector<CWindowManagerUI*>{&main2, &main1}));
  Registry::Remove(&main2);
  EXPECT_EQ(Registry::OfThisThread(), (std::vector<CWindowManagerUI*>{&main1}));
  // One Remove takes main1 out although it was added twice.
  Registry::Remove(&main1);
  Registry::Remove(&worker);
}

TEST(ManagerRegistry, AManagerLeavesTheListWhenDestroyed) {
  {
    CWindowManagerUI manager;
    Registry::Add(&manager);
    EXPECT_EQ(Registry::OfThisThread().size(), 1u);
  }
  // Only the manager's destructor took it off the list; no Remove was called.
  EXPECT_TRUE(Registry::OfThisThread().empty());
}

TEST(ManagerRegistry, ThreadsAddingRemovingAndWalkingAtOnceKeepTheirOwnEntries) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 2000; ++i) {
        // Each manager is destroyed at the end of its iteration, so a thread's list must hold
        // exactly the one just added; a leftover or another thread's entry counts as wrong.
        auto manager = std::make_unique<CWindowManagerUI>();
        Registry::Add(manager.get());
        const auto mine = Registry::OfThisThread();
        if (mine.size() != 1 || mine.front() != manager.get()) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // The main thread added nothing here, so its list stays empty.
  EXPECT_TRUE(Registry::OfThisThread().empty());
}

}  // namespace

/*
 * Checks how a plain container and a vertical layout place their children once given a position,
 * how a container finds the control under a point, and how removing a subtree updates the window's
 * name lookup. Children are made by AddChild with their attributes already set, and layout happens
 * in SetPos, so every child exists before the parent's position is set.
 */
#include "ui/core/container.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "ui/control/vertical_layout.h"
#include "ui/core/window_manager.h"

namespace {

using namespace SkinUI;

// Turns a rectangle into an array so one EXPECT_EQ compares, and prints, all four edges.
std::array<LONG, 4> Box(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

// Applies the attributes in list order, then hands ownership to the parent; the returned pointer
// stays usable while the parent holds the child.
CControlUI* AddChild(CContainerUI& parent,
                     std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> attributes) {
  auto child = std::make_unique<CControlUI>();
  for (const auto& [name, value] : attributes) child->SetAttribute(name, value);
  CControlUI* raw = child.get();
  parent.Add(std::move(child));
  return raw;
}

// A floating pos is taken relative to the container's corner (100,50): 425,300 becomes 525,350;
// the order of "pos" and "float" does not matter.
TEST(ContainerLayout, FloatingChildrenTakeTheirPosMovedByTheContainersCorner) {
  CContainerUI container;
  container.SetAttribute(L"inset", L"5,5,5,5");  // floating children ignore the inset
  CControlUI* button = AddChild(container, {{L"float", L"true"}, {L"pos", L"425,300,596,354"}});
  CControlUI* posFirst = AddChild(container, {{L"pos", L"10,20,30,60"}, {L"float", L"true"}});
  container.SetPos({100, 50, 900, 450});
  EXPECT_EQ(Box(button->GetPos()), (std::array<LONG, 4>{525, 350, 696, 404}));
  EXPECT_EQ(Box(posFirst->GetPos()), (std::array<LONG, 4>{110, 70, 130, 110}));
}

// In 200 x 100 with inset 1,2,3,4 the inner area is 1,2 to 197,96; limits keep the top-left
// corner, so maxwidth 50 ends at 51, minwidth 500 reaches past the container to 501, and a hidden
// child gets an empty box.
TEST(ContainerLayout, OtherChildrenGetTheInnerAreaWithinTheirLimits) {
  CContainerUI container;
  container.SetAttribute(L"inset", L"1,2,3,4");
  CControlUI* plain = AddChild(container, {});
  CControlUI* small = AddChild(container, {{L"maxwidth", L"50"}, {L"maxheight", L"20"}});
  CControlUI* big = AddChild(container, {{L"minwidth", L"500"}});
  CControlUI* hidden = AddChild(container, {{L"visible", L"false"}});
  container.SetPos({0, 0, 200, 100});
  EXPECT_EQ(Box(plain->GetPos()), (std::array<LONG, 4>{1, 2, 197, 96}));
  EXPECT_EQ(Box(small->GetPos()), (std::array<LONG, 4>{1, 2, 51, 22}));
  EXPECT_EQ(Box(big->GetPos()), (std::array<LONG, 4>{1, 2, 501, 96}));
  EXPECT_EQ(Box(hidden->GetPos()), (std::array<LONG, 4>{0, 0, 0, 0}));
}

// 82 / 3 = 27 for each child without a height; capped takes only 5 of its share, so the stack ends
// at 109; narrow keeps its 40 from the left, and floating is placed at 10+5.
TEST(VerticalLayout, StacksChildrenAndSharesTheHeightLeftOver) {
  CVerticalLayoutUI layout;
  CControlUI* header = AddChild(layout, {{L"height", L"30"}});
  CControlUI* first = AddChild(layout, {});
  CControlUI* floating = AddChild(layout, {{L"float", L"true"}, {L"pos", L"5,5,15,15"}});
  CControlUI* narrow = AddChild(layout, {{L"width", L"40"}, {L"height", L"10"}});
  CControlUI* second = AddChild(layout, {});
  CControlUI* capped = AddChild(layout, {{L"maxheight", L"5"}});
  layout.SetPos({10, 10, 110, 132});  // 122 high: 40 fixed, 82 shared by three
  EXPECT_EQ(Box(header->GetPos()), (std::array<LONG, 4>{10, 10, 110, 40}));
  EXPECT_EQ(Box(first->GetPos()), (std::array<LONG, 4>{10, 40, 110, 67}));
  EXPECT_EQ(Box(narrow->GetPos()), (std::array<LONG, 4>{10, 67, 50, 77}));
  EXPECT_EQ(Box(second->GetPos()), (std::array<LONG, 4>{10, 77, 110, 104}));
  EXPECT_EQ(Box(capped->GetPos()), (std::array<LONG, 4>{10, 104, 110, 109}));
  EXPECT_EQ(Box(floating->GetPos()), (std::array<LONG, 4>{15, 15, 25, 25}));
}

// Even a 1 x 1 area goes whole to the only child.
TEST(VerticalLayout, ASingleChildFillsEvenATinyWindow) {
  CVerticalLayoutUI layout;
  CControlUI* only = AddChild(layout, {});
  layout.SetPos({0, 0, 1, 1});
  EXPECT_EQ(Box(only->GetPos()), (std::array<LONG, 4>{0, 0, 1, 1}));
}

// Later children lie above earlier ones, hidden ones are passed over, a point on no child gives
// the container itself, and a point on the right or bottom edge gives nothing.
TEST(ContainerHitTest, TheTopmostVisibleControlUnderThePointIsFound) {
  CContainerUI root;
  CControlUI* back = AddChild(root, {{L"float", L"true"}, {L"pos", L"0,0,50,50"}});
  CControlUI* front = AddChild(root, {{L"float", L"true"}, {L"pos", L"25,25,75,75"}});
  CControlUI* hidden = AddChild(root, {{L"float", L"true"}, {L"pos", L"60,60,90,90"}, {L"visible", L"false"}});
  root.SetPos({0, 0, 100, 100});
  EXPECT_EQ(root.FindControlAt({10, 10}), back);
  EXPECT_EQ(root.FindControlAt({30, 30}), front);
  EXPECT_EQ(root.FindControlAt({85, 85}), &root);
  EXPECT_EQ(root.FindControlAt({100, 100}), nullptr);  // right and bottom edges are outside
  EXPECT_NE(root.FindControlAt({85, 85}), hidden);
}

// AttachDialog registers names at any depth; removing the inner container drops the names under it
// as well.
TEST(ContainerTree, RemovingAChildForgetsItsNameInTheWindow) {
  CWindowManagerUI manager;
  auto root = std::make_unique<CContainerUI>();
  auto inner = std::make_unique<CContainerUI>();
  AddChild(*inner, {{L"name", L"deep"}});
  CContainerUI* innerRaw = inner.get();
  root->Add(std::move(inner));
  CContainerUI* rootRaw = root.get();
  manager.AttachDialog(std::move(root));
  ASSERT_NE(manager.FindControl(L"deep"), nullptr);
  EXPECT_TRUE(rootRaw->Remove(innerRaw));
  EXPECT_EQ(manager.FindControl(L"deep"), nullptr);
  EXPECT_EQ(rootRaw->GetCount(), 0);
}

}  // namespace

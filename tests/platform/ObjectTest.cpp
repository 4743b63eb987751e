/*
 * Checks the run-time class records behind the MFC macros: following a class to its bases, making
 * an object from its record, and finding a record by name. The three classes declared here supply
 * the contrasts: one can be recognised but not created, two can be created as well, and one of
 * those descends from CWnd. Each case builds its own objects.
 */
#include "mfc/Object.h"

#include <gtest/gtest.h>

#include <memory>

#include "mfc/Wnd.h"

namespace {

class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CSquareShape : public CShape {
  DECLARE_DYNCREATE(CSquareShape)
 public:
  // Set only by construction, so reading 4 from an object made through its record shows that the
  // constructor ran.
  int side = 4;
};
IMPLEMENT_DYNCREATE(CSquareShape, CShape)

class CThingWnd : public CWnd {
  DECLARE_DYNCREATE(CThingWnd)
};
IMPLEMENT_DYNCREATE(CThingWnd, CWnd)

TEST(RuntimeClassTest, KindsFollowTheClassChain) {
  CSquareShape square;
  CShape shape;
  // Kinds hold upwards only: a CSquareShape is a CShape, but a CShape is no CSquareShape. A null
  // class matches nothing, so the failure message has to test cls before naming it.
  struct Case {
    const CObject* object;
    CRuntimeClass* cls;
    bool kind;
  } cases[] = {
      {&square, RUNTIME_CLASS(CSquareShape), true}, {&square, RUNTIME_CLASS(CShape), true},
      {&square, RUNTIME_CLASS(CObject), true},      {&shape, RUNTIME_CLASS(CSquareShape), false},
      {&shape, RUNTIME_CLASS(CWnd), false},         {&square, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bool(c.object->IsKindOf(c.cls)), c.kind) << (c.cls ? c.cls->m_lpszClassName : "null");
  EXPECT_EQ(square.GetRuntimeClass(), RUNTIME_CLASS(CSquareShape));
  EXPECT_STREQ(RUNTIME_CLASS(CSquareShape)->m_lpszClassName, "CSquareShape");
  EXPECT_EQ(RUNTIME_CLASS(CSquareShape)->m_nObjectSize, int(sizeof(CSquareShape)));
}

TEST(RuntimeClassTest, CreatesDynamicallyOnlyWhenDeclaredSo) {
  // The caller owns what CreateObject returns, and it is deleted through CObject, which therefore
  // needs a virtual destructor.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CSquareShape)->CreateObject());
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSquareShape)));
  EXPECT_EQ(static_cast<CSquareShape*>(made.get())->side, 4);
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);

  std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CSquareShape"));
  EXPECT_TRUE(byName && byName->IsKindOf(RUNTIME_CLASS(CShape)));
  // Lookup by name also finds a class that cannot be created.
  EXPECT_EQ(CRuntimeClass::FromName("CShape"), RUNTIME_CLASS(CShape));
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

TEST(RuntimeClassTest, WindowsAreCommandTargetsAndObjects) {
  std::unique_ptr<CObject> wnd(RUNTIME_CLASS(CThingWnd)->CreateObject());
  ASSERT_TRUE(wnd);
  EXPECT_TRUE(wnd->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(wnd->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CWnd, wnd.get()), wnd.get());
  CShape shape;
  EXPECT_EQ(DYNAMIC_DOWNCAST(CWnd, &shape), nullptr);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CWnd, static_cast<CObject*>(nullptr)), nullptr);
  CWnd plain;
  EXPECT_FALSE(plain.IsKindOf(RUNTIME_CLASS(CThingWnd)));
}

}  // namespace

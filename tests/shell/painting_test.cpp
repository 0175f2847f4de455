#include <gtest/gtest.h>

#include "painting.h"

namespace {

struct Case {
  const char* name;
  qb::PaintingSetup setup;
  bool processor;
};

TEST(Painting, ProcessorPaintingOnlyWhereTheGlIsSoftware) {
  const Case cases[] = {
      {"a GPU render node: the engine's own GPU path", {false, false, true}, false},
      {"no render node: software GL, paint on the processor", {false, false, false}, true},
      {"software GL forced despite a render node", {false, true, true}, true},
      {"the environment already chose, with no render node", {true, false, false}, false},
      {"the environment already chose, software forced", {true, true, false}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(qb::paint_on_processor(c.setup), c.processor) << c.name;
}

TEST(Painting, TheLearnersOwnSettingIsLeftAsItIs) {
  ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0", 1);
  EXPECT_TRUE(qb::this_machine_painting().user_choice);
  qb::choose_painting();
  EXPECT_STREQ(std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "0");
  ::unsetenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
  EXPECT_FALSE(qb::this_machine_painting().user_choice);
}

}  // namespace

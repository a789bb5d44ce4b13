#include "app/command_line.h"

#include <gtest/gtest.h>

namespace addkvqs {
namespace {

TEST(CommandLine, Placeholder) { EXPECT_EQ(FirstArgumentOfCommandLine(u"p a"), u"a"); }

}  // namespace
}  // namespace addkvqs

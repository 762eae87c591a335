// Test programs that open forms fill the table of form types as the program's start-up does.
#include "app/FormTypes.h"

#include <gtest/gtest.h>

namespace {

class ProgramForms : public ::testing::Environment {
public:
    void SetUp() override { zx::registerProgramForms(); }
};

[[maybe_unused]] ::testing::Environment* const programForms = ::testing::AddGlobalTestEnvironment(new ProgramForms);

} // namespace

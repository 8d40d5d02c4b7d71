#include <gtest/gtest.h>

#include <clocale>

#include "support/test_env.h"

namespace orvtest {
void CleanTestRoot();
}

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    testing::InitGoogleTest(&argc, argv);
    orvtest::InitTestRoot();
    int rc = RUN_ALL_TESTS();
    orvtest::CleanTestRoot();
    return rc;
}

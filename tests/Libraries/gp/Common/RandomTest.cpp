#include "Common/Random_GP.h"

#include <gtest/gtest.h>

// The first values of the MSVC run time's rand() after srand(1).
TEST(Random, FollowsTheMsvcSequence)
{
    Random_GP r;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected)
        EXPECT_EQ(r.next(), e);
}

TEST(Random, ReseedRestartsTheSequence)
{
    Random_GP r;
    r.next();
    r.next();
    r.seed(1);
    EXPECT_EQ(r.next(), 41);
}

#include <gtest/gtest.h>
TEST( HitLoggerTest, Placeholder ) {}

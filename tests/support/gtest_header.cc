// The translation unit that the test programs' precompiled gtest.h is
// compiled with (cmake/testing.cmake); it has nothing of its own.

#pragma once

// A test program holds the tests of several source files (the files of one folder that need the
// same libraries, compiled together); CTest runs each file's tests as a test of its own:
//   --test_file=test_x.cpp        runs only the tests written in test_x.cpp (in place of a filter;
//                                 a --gtest_filter given as well stands)
//   --check_test_files=a.cpp,b.cpp runs nothing and fails when the program holds a test written in
//                                 none of the named files (a test no CTest entry would run)
// Both options are taken out of argv. Called after ::testing::InitGoogleTest; returns -1 when the
// tests are to run, else the program's exit code.
namespace ovp::test {
int ApplyTestFileOptions(int& argc, char** argv);
}  // namespace ovp::test

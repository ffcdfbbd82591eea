# The plug-in base on its own, with a small plug-in of the test's making.
corvane_test_suite(corvane_vst_tests vst corvane_vst)

# Read by CTest after the discovered tests are defined. The tests that cover the second X screen with a window
# take turns, so that one never grabs the other's window (the local output windows use that screen too).
set_tests_properties(remote.TimerWindowControllerTest.FullScreenWindowCoversTheSecondScreen
    PROPERTIES RESOURCE_LOCK lumastage_test_screens)

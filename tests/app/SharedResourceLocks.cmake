# Read by CTest after the discovered tests are defined. The tab bar's screen test opens the timer window full
# screen on the second X screen of the shared display, which the output-window tests cover too: they take
# turns.
set_tests_properties(app.TabBarViewScreensTest.SecondMonitorButtonOnlyWithTwoScreens
    PROPERTIES RESOURCE_LOCK lumastage_test_screens)
# The panel's push test writes and removes the cloud secret's keychain item (one per keyring), as the remote and
# documents tests in that lock do.
set_tests_properties(app.CloudDashboardPanelTest.StartCloudPushSendsTheStatusEachTickWithTheTypedSecret
    PROPERTIES RESOURCE_LOCK lumastage_cloud_secret)

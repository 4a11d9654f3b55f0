# Read by CTest after the discovered tests are defined. The tests that cover the second X screen with a window
# take turns, so that one never grabs the other's window (the local output windows use that screen too).
set_tests_properties(remote.TimerWindowControllerTest.FullScreenWindowCoversTheSecondScreen
    PROPERTIES RESOURCE_LOCK lumastage_test_screens)
# The tests that write the cloud secret's keychain item take turns with the documents tests that do (the item
# is one per keyring).
set_tests_properties(remote.CloudPushTest.KeepsTheSecretInTheKeychainAndMovesAnOldSettingsValueThere
    remote.CloudPushTest.WithoutAKeychainTheOldSecretStaysWhereItIsAndANewOneIsNotStored
    PROPERTIES RESOURCE_LOCK lumastage_cloud_secret)

# Read by CTest after the discovered tests are defined. The tests that cover the second X screen with a window
# take turns, so that one never grabs the other's window (the local output windows use that screen too).
set_tests_properties(remote.TimerWindowControllerTest.FullScreenWindowCoversTheSecondScreen
    PROPERTIES RESOURCE_LOCK lumastage_test_screens)
# The tests that write or remove the cloud secret's keychain item (the push and dashboard file tests clear it
# before and after each test) take turns with the documents test that writes it: the item is one per keyring.
set_tests_properties(remote.CloudPushTest.PushesTheStatusEveryTickWithTheSecretUntilStopped
    remote.CloudPushTest.SendsNoSecretHeaderWhenTheSecretIsEmpty
    remote.CloudPushTest.ReportsEachKindOfFailureInTheStatus
    remote.CloudPushTest.AnAnswerBeyondItsSizeOrDeadlineIsAFailedPush
    remote.CloudPushTest.StartNeedsAUrlButNotAShow
    remote.CloudPushTest.KeepsOnePushOutAtATimeAndSendsTheDueOneAfterTheReply
    remote.CloudPushTest.APushSentBeforeStopStillReportsItsReply
    remote.CloudPushTest.KeepsTheSecretInTheKeychainAndMovesAnOldSettingsValueThere
    remote.CloudPushTest.WithoutAKeychainTheOldSecretStaysWhereItIsAndANewOneIsNotStored
    remote.CloudPushWebDashboardTest.SendsNothingBeforeTheServerHasTheShowThenPushesItsStatus
    remote.DashboardFilesTest.UploadsTheThreeFilesAsMultipartPartsAProperParserReads
    remote.DashboardFilesTest.ReportsTheOutcomeOfEachKindOfBatch
    remote.DashboardFilesTest.TheSecretFollowsNoRedirectToAnotherHost
    remote.DashboardFilesTest.DownloadsOnlyTheIndexPageIntoTheChosenFolder
    remote.DashboardFilesTest.AnAnswerBeyondItsSizeOrDeadlineFailsAndWritesNothing
    PROPERTIES RESOURCE_LOCK lumastage_cloud_secret)

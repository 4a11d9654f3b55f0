# Read by CTest after the discovered tests are defined. The test that writes the cloud secret's keychain item
# takes turns with the remote tests that do (the item is one per keyring).
set_tests_properties(documents.RundownSecretTest.SecretIsReadFromTheCloudKeychainItem
    PROPERTIES RESOURCE_LOCK lumastage_cloud_secret)

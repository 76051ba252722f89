// The built program carries the application's resource table.
#include <gtest/gtest.h>

#include "tests/kits/storage_app_resources.h"

TEST(AppResourcesTest, ProgramCarriesItsResourceTable)
{
    storage_test::ExpectApplicationResources(TVK_APP_BINARY);
}

/*
 * Checks the names of five logging categories and the levels they let through when no rules are
 * set: warnings and critical messages on, debug and info off.
 */
#include "base/logcategories.h"

#include <gtest/gtest.h>

// Out of the box a user sees warnings of every part and no debug chatter.
TEST(logCategories, warningsOnDebugOffByDefault)
{
    // Rules from the environment override the built-in defaults, so the checks would judge the
    // user's setup instead.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        GTEST_SKIP() << "the environment sets its own logging rules";
    const struct {
        // A reference, because a QLoggingCategory cannot be copied.
        const QLoggingCategory& category;
        const char* name;
    } categories[] = {{lcLoad(), "tavelin.load"},
                      {lcCache(), "tavelin.cache"},
                      {lcFiles(), "tavelin.files"},
                      {lcInternet(), "tavelin.internet"},
                      {lcCanvas(), "tavelin.canvas"}};
    for (const auto& c : categories) {
        EXPECT_STREQ(c.category.categoryName(), c.name);
        EXPECT_TRUE(c.category.isWarningEnabled()) << c.name;
        EXPECT_TRUE(c.category.isCriticalEnabled()) << c.name;
        EXPECT_FALSE(c.category.isDebugEnabled()) << c.name;
        EXPECT_FALSE(c.category.isInfoEnabled()) << c.name;
    }
}

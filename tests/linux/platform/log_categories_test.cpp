// SPDX-License-Identifier: MIT
#include "linux/platform/log_categories.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

namespace voltrace {
namespace {

using CategoryFunction = const QLoggingCategory& (*)();

// The category is held as a function, not a reference, so the test fetches it inside its loop,
// after the filter rules are set.
struct Category {
    CategoryFunction category;
    const char* name;
};

const Category CATEGORIES[] = {
    {&PowerSourceLog, "voltrace.power"},
    {&KeepAwakeLog, "voltrace.keepawake"},
    {&TrayLog, "voltrace.tray"},
};

TEST(LogCategories, SilentByDefaultAndTurnedOnByTheProgramsRule)
{
    // Filter rules apply to the whole process, so they are set here before the defaults are looked
    // at and again at the end, after the wildcard rule.
    QLoggingCategory::setFilterRules(QString());
    for (const Category& c : CATEGORIES) {
        const QLoggingCategory& category = c.category();
        EXPECT_STREQ(category.categoryName(), c.name);
        EXPECT_FALSE(category.isInfoEnabled()) << c.name;
        EXPECT_FALSE(category.isDebugEnabled()) << c.name;
        EXPECT_TRUE(category.isWarningEnabled()) << c.name;
    }
    // One wildcard covers the table, since its names all begin with "voltrace.".
    QLoggingCategory::setFilterRules(QStringLiteral("voltrace.*=true"));
    for (const Category& c : CATEGORIES) {
        EXPECT_TRUE(c.category().isInfoEnabled()) << c.name;
    }
    QLoggingCategory::setFilterRules(QString());
}

}  // namespace
}  // namespace voltrace

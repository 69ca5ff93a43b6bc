#include "app/QtEvents.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// For the tests of code that needs no window: no display platform at all.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QtEvents events;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
